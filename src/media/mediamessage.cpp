#include "media/mediamessage.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace corvane::media {

namespace {

QString boundedText(const QJsonValue &value)
{
    return value.isString() ? value.toString().left(kMaxMediaMessageTextLength) : QString();
}

} // namespace

std::optional<MediaMessage> decodeMediaMessage(const QString &payload, const QUrl &pageUrl)
{
    if (payload.size() > 4 * kMaxMediaMessageUrlLength)
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(payload.toUtf8()).object();
    MediaMessage message;
    const QString event = json.value(u"event"_s).toString();
    if (event == "urlChanged"_L1)
        message.event = MediaMessage::Event::UrlChanged;
    else if (event == "request"_L1)
        message.event = MediaMessage::Event::Request;
    else if (event == "mediaDetected"_L1)
        message.event = MediaMessage::Event::MediaDetected;
    // The view's own address is what a move counts: the payload only says that it moved.
    if (message.event == MediaMessage::Event::UrlChanged)
        return message;
    const QString raw = json.value(u"url"_s).toString();
    if (!raw.isEmpty() && raw.size() <= kMaxMediaMessageUrlLength) {
        const QUrl url = pageUrl.resolved(QUrl(raw));
        if (url.isValid() && (url.scheme() == "http"_L1 || url.scheme() == "https"_L1 || url.scheme() == "blob"_L1))
            message.url = url;
    }
    message.contentType = boundedText(json.value(u"contentType"_s));
    message.type = boundedText(json.value(u"type"_s));
    message.mediaId = boundedText(json.value(u"mediaId"_s));
    message.method = boundedText(json.value(u"method"_s)).toUpper();
    return message;
}

} // namespace corvane::media
