#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The messages pages and extension scripts send the extension runtime (its bridge of extension
// requests, the user-script channel) read into plain values, with every field's type and every
// number's range checked here; the runtime acts only on what comes back. No caps of their own: a
// message is at most what the channel carries.
namespace corvane::extensions::extmessages {

// A request on the extension bridge: a JSON object with its "action" (text) and "reqId" (any
// value; null when absent: nothing is answered). The rest of the object is the action's.
struct BridgeRequest {
    QString action;
    QJsonObject request;
    QJsonValue reqId;
};
std::optional<BridgeRequest> decodeBridgeRequest(const QString &payload);

// The tab list index an extension's tab id names (ids are indexes + 1): a whole number or its
// decimal text within a billion either way; nothing for anything else.
std::optional<int> tabIndexOf(const QJsonValue &tabId);

// The moment a cookie's "expirationDate" names (seconds since the epoch, fractions allowed),
// when it lies in years 1 to 9999 of the calendar.
std::optional<QDateTime> cookieExpiryOf(const QJsonValue &seconds);

// A message of the user-script channel: {"a": "set"|"del"|"tab"|"xhr", "ns", "k", "v": texts, ...}.
// Nothing (and the reason) when the message is no object or a text field holds something else.
struct UserScriptMessage {
    QJsonObject request;
    QString kind;
    QString ns;
    QString key;
    QString value;
};
std::optional<UserScriptMessage> decodeUserScriptMessage(const QString &payload, QString *error = nullptr);

// A user script's cross-origin request, from the channel's "xhr" message. The timeout, when given,
// is whole milliseconds in [0, 2^31 - 1] (0: none).
struct UserScriptFetch {
    QString id;
    QString address;
    QString method; // upper case, GET when none
    QJsonObject headers;
    std::optional<qint64> timeoutMs;
    bool anonymous = false;
    QByteArray body;
    bool hasBody = false;
};
std::optional<UserScriptFetch> decodeUserScriptFetch(const QJsonObject &request, QString *error = nullptr);
// A text field of a message: empty when missing or null, nothing when it holds anything else.
std::optional<QString> textField(const QJsonObject &request, QStringView key);

// A script's value as the engine hands it back (its JSON text, a bare string or number too): the
// value, or none when the text is no single JSON value.
std::optional<QJsonValue> decodeScriptValue(const QString &json);

// The longest answer an extension's script run in a tab may hand back (the engine's JSON text of
// it), as a channel message's (PageChannels::kMaxMessageChars): a longer one is refused unread.
constexpr qsizetype kMaxTabScriptChars = 1024 * 1024;
// What the extension is told of a value past it.
QString tabScriptTooLong();

// The script run in a tab for an extension's code (an expression): its value as text in the
// wrapper's JSON {"ok", "result", "error"}, or the error it threw; an answer that would come back
// past kMaxTabScriptChars stays in the page and gives tabScriptTooLong().
QString tabScriptWrapper(const QString &code);

// The answer to an extension's script run in a tab, read from the value its wrapper handed back
// (the wrapper's JSON text {"ok", "result" or "value", "error"}, quoted once more as a script's
// value): {"result": the value} or {"error": why}; a value that is no JSON is the result as text,
// and a JSON value of another shape gives an empty object. An answer past kMaxTabScriptChars gives
// {"error": "The script's result is longer than 1048576 characters"}, unread.
QJsonObject tabScriptAnswer(const QString &json);

} // namespace corvane::extensions::extmessages
