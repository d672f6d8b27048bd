/*
 * Turns JSON from scripts and extension pages into checked values, and builds and reads back the
 * wrapper that runs code in a tab. The decoders return nothing when a value has the wrong type or
 * range, and those with an error parameter also name the reason. The wrapper and its reader belong
 * together: both apply the same length limit to the same quoted form, and the reader undoes the
 * quoting the wrapper causes.
 */
#include "extensions/extensionmessages.h"

#include "platform/checkednumbers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace corvane::extensions::extmessages {

namespace checked = platform::checked;

namespace {

// The bound on both sides leaves room in an int for the subtraction in tabIndexOf.
constexpr int kMaxTabId = 1'000'000'000;

// Seconds from the epoch to the first and past the last moment of years 1 to 9999.
constexpr qint64 kFirstExpirySeconds = -62'135'596'800LL;
constexpr qint64 kLastExpirySeconds = 253'402'300'799LL;

} // namespace

// Fails just for text that is not a JSON object. A missing or non-text action becomes an empty
// string, which the caller has to handle.
std::optional<BridgeRequest> decodeBridgeRequest(const QString &payload)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    BridgeRequest decoded;
    decoded.request = doc.object();
    decoded.action = decoded.request.value(u"action").toString();
    // Kept as the raw JSON value, whatever its type; a missing id becomes null, because value()
    // would give undefined.
    decoded.reqId = decoded.request.contains(u"reqId") ? decoded.request.value(u"reqId") : QJsonValue(QJsonValue::Null);
    return decoded;
}

// Tab ids count from 1 and indexes from 0, so 3 and the text " 3 " both give 2, while 2.5 is
// refused. An id of 0 gives -1: the caller must still check the index against its tabs.
std::optional<int> tabIndexOf(const QJsonValue &tabId)
{
    std::optional<int> id;
    if (tabId.isDouble())
        id = checked::toInt(tabId.toDouble(), checked::Fraction::Refuse, -kMaxTabId, kMaxTabId);
    else if (tabId.isString())
        id = checked::parseInt(QStringView(tabId.toString()).trimmed(), -kMaxTabId, kMaxTabId);
    if (!id)
        return std::nullopt;
    return *id - 1;
}

std::optional<QDateTime> cookieExpiryOf(const QJsonValue &seconds)
{
    if (!seconds.isDouble())
        return std::nullopt;
    const std::optional<qint64> whole = checked::toInt64(seconds.toDouble(), checked::Fraction::TowardZero,
                                                         kFirstExpirySeconds, kLastExpirySeconds);
    if (!whole)
        return std::nullopt;
    // Seconds and fraction are converted apart: 1700000000.5 gives 1700000000 and 0.5, so
    // 1700000000500 ms. Rounding toward zero gives the fraction the sign of the whole, so -1.5
    // becomes -1500 ms.
    const double fraction = seconds.toDouble() - double(*whole);
    const qint64 ms = *whole * 1000 + qint64(fraction * 1000);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// A missing or null field reads as an empty text, and any other non-text as nothing, so callers
// can tell a wrong type from an absence.
std::optional<QString> textField(const QJsonObject &request, QStringView key)
{
    const QJsonValue v = request.value(key);
    if (v.isUndefined() || v.isNull())
        return QString();
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<UserScriptMessage> decodeUserScriptMessage(const QString &payload, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<UserScriptMessage> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // Text that does not parse yields an empty document, so the object test covers that case too.
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject())
        return fail(QStringLiteral("the message is not a JSON object"));
    UserScriptMessage message;
    message.request = doc.object();
    struct Field {
        const char16_t *key;
        QString *into;
    };
    // The table points into the local message, and the first field of the wrong type, in this
    // order, ends the decoding.
    const Field fields[] = {{u"a", &message.kind}, {u"ns", &message.ns}, {u"k", &message.key}, {u"v", &message.value}};
    for (const Field &field : fields) {
        const std::optional<QString> text = textField(message.request, field.key);
        if (!text)
            return fail(QStringLiteral("field %1 is not a text").arg(QStringView(field.key)));
        *field.into = *text;
    }
    return message;
}

std::optional<UserScriptFetch> decodeUserScriptFetch(const QJsonObject &request, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<UserScriptFetch> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    UserScriptFetch r;
    struct Field {
        const char16_t *key;
        QString *into;
    };
    const Field fields[] = {{u"id", &r.id}, {u"url", &r.address}, {u"method", &r.method}};
    for (const Field &field : fields) {
        const std::optional<QString> text = textField(request, field.key);
        if (!text)
            return fail(QStringLiteral("field %1 is not a text").arg(QStringView(field.key)));
        *field.into = *text;
    }
    r.method = r.method.toUpper();
    if (r.method.isEmpty())
        r.method = QStringLiteral("GET");
    const QJsonValue h = request.value(u"headers");
    if (!h.isUndefined() && !h.isNull() && !h.isObject())
        return fail(QStringLiteral("field headers is not an object"));
    r.headers = h.toObject();
    const QJsonValue b = request.value(u"body");
    if (!b.isUndefined() && !b.isNull() && !b.isString())
        return fail(QStringLiteral("field body is not a text"));
    // An empty text still counts as a body, while a missing or null one does not; the bytes alone
    // could not show the difference.
    r.hasBody = b.isString();
    r.body = b.toString().toUtf8();
    const QJsonValue a = request.value(u"anonymous");
    if (!a.isUndefined() && !a.isNull() && !a.isBool())
        return fail(QStringLiteral("field anonymous is not a boolean"));
    r.anonymous = a.toBool(false);
    const QJsonValue t = request.value(u"timeout");
    if (!t.isUndefined() && !t.isNull() && !t.isDouble())
        return fail(QStringLiteral("field timeout is not a number"));
    // A missing timeout leaves timeoutMs unset. A number is cut to whole milliseconds, 1500.9 to
    // 1500, and has to fit an int.
    if (t.isDouble()) {
        r.timeoutMs = checked::toInt64(t.toDouble(), checked::Fraction::TowardZero, 0, std::numeric_limits<int>::max());
        if (!r.timeoutMs)
            return fail(QStringLiteral("field timeout is out of range"));
    }
    return r;
}

// QJsonDocument reads an object or array at the top level, so a bare value is put into a
// one-element array first. The size test refuses an empty text and lists such as 1,2.
std::optional<QJsonValue> decodeScriptValue(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + json.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

QString tabScriptTooLong()
{
    return QStringLiteral("The script's result is longer than %1 characters").arg(kMaxTabScriptChars);
}

// The code is placed in parentheses and so has to be an expression. Its value goes through
// String(), so an object arrives as [object Object]. A syntax error in the code breaks the whole
// wrapper, and its catch does not run.
QString tabScriptWrapper(const QString &code)
{
    // Writing the message as a one-element JSON array and cutting off the brackets leaves a
    // quoted, escaped script literal.
    const QString tooLong = QString::fromUtf8(QJsonDocument(QJsonArray{tabScriptTooLong()}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    // The arg() calls bind to the last literal alone, so a %1 inside the code stays as written.
    // The length is taken after a second stringify, as tabScriptAnswer sees it: the result a makes
    // 24 characters, counted as 32.
    return QStringLiteral("(function(){ try { var __r = (") + code
           + QStringLiteral("); var __t = JSON.stringify({ok:true, result: String(__r)});"
                            " if (JSON.stringify(__t).length > %1) return JSON.stringify({ok:false, error: %2}); return __t; }"
                            " catch(e){ return JSON.stringify({ok:false, error: String((e && e.message)||e)}); } })()")
                 .arg(kMaxTabScriptChars)
                 .arg(tooLong);
}

// Unquotes the answer once, reads the object inside and returns either a result or an error. A
// text that is not JSON is passed on as the result itself, while JSON that is not an object, such
// as null, gives an empty object.
QJsonObject tabScriptAnswer(const QString &json)
{
    // However the script got its value out (the code it wraps can close the wrapper and return a
    // value of its own), an answer past the limit is not read.
    if (json.size() > kMaxTabScriptChars)
        return QJsonObject{{QStringLiteral("error"), tabScriptTooLong()}};
    QString text = json;
    // The value is the wrapper's JSON text, quoted once more as a script value.
    if (const std::optional<QJsonValue> decoded = decodeScriptValue(text); decoded && decoded->isString())
        text = decoded->toString();
    const std::optional<QJsonValue> inner = decodeScriptValue(text);
    if (!inner)
        return QJsonObject{{QStringLiteral("result"), text}};
    if (!inner->isObject())
        return QJsonObject();
    const QJsonObject object = inner->toObject();
    if (object.value(u"ok").toBool(false)) {
        // A value field that is not null goes before result, which is the one the wrapper writes.
        const QJsonValue value = object.contains(u"value") && !object.value(u"value").isNull() ? object.value(u"value")
                                                                                               : object.value(u"result");
        return QJsonObject{{QStringLiteral("result"), value}};
    }
    return QJsonObject{{QStringLiteral("error"), object.value(u"error")}};
}

} // namespace corvane::extensions::extmessages
