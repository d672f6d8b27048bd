#pragma once

#include "settings/settingsenums.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The messages the page tools' scripts send from a page (presses on links and images, the
// permission shim's requests, the site information probe's answer) read into plain values, and the
// history rows the site information sheet reads. Every field is checked here; the tools act only on
// what comes back. No caps of their own: a message is at most what the channel carries.
namespace corvane::browser::pagetoolsmessages {

// A long press on a link: {"url": web address, "text": its text}. Nothing for anything else.
struct LinkPress {
    QString url;
    QString text;
};
std::optional<LinkPress> decodeLinkPress(const QString &payload);

// The find bar's counts as the page's search script sends them: {"current": n, "total": n}, a
// missing one counting as 0. Nothing for a message that is no object or holds a count that is no
// whole number from 0 to INT_MAX (1e300, -1, 2.5, text).
struct FindCounts {
    int current = 0;
    int total = 0;
};
std::optional<FindCounts> decodeFindCounts(const QString &payload);

// A long press on an image: {"url": web address, "title": its title}.
struct ImagePress {
    QString url;
    QString title;
};
std::optional<ImagePress> decodeImagePress(const QString &payload);

// One request of the permission shim: {"reqId": any JSON value, "caps": ["camera", ...]}. The
// capabilities are those the shim may ask for, each once, in the order asked; unknown words are
// left out. An unreadable request gives nothing and, where it is a fault worth a log line, the reason.
struct SitePermRequest {
    QJsonValue reqId; // undefined when the request had none
    QList<settings::SiteCapability> capabilities;
};
std::optional<SitePermRequest> decodeSitePermRequest(const QString &message, QString *error = nullptr);

// The capability a shim word names ("camera", "microphone", "location", "notifications",
// "popups"), and back.
std::optional<settings::SiteCapability> capabilityOfWord(const QString &word);
QString wordOfCapability(settings::SiteCapability capability);

// One JSON value as text: a string as itself, anything else as its JSON; nothing for null or
// text that is not one JSON value.
std::optional<QString> decodeJsonValue(const QString &json);
// The description in the site information probe's answer (the JSON of a JSON-encoded string).
QString aboutTextFromProbeJson(const QString &json);

// The newest readable visit of the host (or of exactly this address) in the history rows; a
// timestamp is ISO text or whole milliseconds since the epoch inside the range QDateTime holds.
std::optional<QDateTime> lastVisitIn(const QJsonArray &history, const QString &host, const QString &url);

} // namespace corvane::browser::pagetoolsmessages
