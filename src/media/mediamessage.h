#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::media {

// One message of the media channel as the page sent it, read but not yet judged: the texts are
// bounded and the address resolved against the view's own one. Whether it belongs to the page the
// tab shows, and what kind of media it names, is the detection's business.
struct MediaMessage {
    enum class Event { Other,
                       UrlChanged,
                       Request,
                       MediaDetected };
    Event event = Event::Other;
    // Empty when the message had none, or one too long, invalid or of a scheme other than http,
    // https or blob.
    QUrl url;
    QString contentType;
    QString type;
    QString mediaId;
    QString method; // upper case
};

// The maximum length of the address a message may carry, and of each of its texts (cut there).
constexpr qsizetype kMaxMediaMessageUrlLength = 8192;
constexpr qsizetype kMaxMediaMessageTextLength = 200;

// Decodes payload, a JSON object sent from pageUrl; nullopt when it is too large to be read
// (4 times the longest address).
std::optional<MediaMessage> decodeMediaMessage(const QString &payload, const QUrl &pageUrl);

} // namespace corvane::media
