/*
 * Turns JSON that arrives as text from pages and scripts into checked values, and searches the
 * history list for a last visit. The decoders parse first, then check the shape and the fields,
 * and answer nullopt when the input is unusable, so callers do not see half-filled results. Words
 * for site capabilities go through one constant table, read in both directions. The functions keep
 * no state between calls, so their order does not matter.
 */
#include "browser/pagetoolsmessages.h"

#include "platform/checkednumbers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <limits>

namespace corvane::browser::pagetoolsmessages {

using settings::SiteCapability;

namespace {

struct CapabilityWord {
    const char *word;
    SiteCapability capability;
};
// Each word and each capability stands here once, which makes capabilityOfWord and
// wordOfCapability exact inverses. A capability without a row cannot be requested by word, and its
// own word comes out empty.
constexpr CapabilityWord kRequestWords[] = {
    {"camera", SiteCapability::Camera},
    {"microphone", SiteCapability::Microphone},
    {"location", SiteCapability::Location},
    {"notifications", SiteCapability::Notifications},
    {"popups", SiteCapability::Popups},
};

// A message field as text: empty when missing or null.
QString fieldText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    // Numbers take QString's default format of six significant digits, so 42 becomes "42" but
    // 1234567 becomes "1.23457e+06". Lists and objects fall through to the empty text.
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

bool isWebAddress(const QString &address)
{
    return address.startsWith(QLatin1StringView("http://")) || address.startsWith(QLatin1StringView("https://"));
}

std::optional<QJsonObject> objectOf(const QString &payload)
{
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Milliseconds since the epoch that QDateTime holds: about 292 million years either way, far
// inside qint64; past that it answers an invalid time.
constexpr qint64 kMaxVisitMs = 8'640'000'000'000'000LL; // 100 million days

std::optional<QDateTime> visitTime(const QJsonValue &timestamp)
{
    if (timestamp.isString()) {
        QDateTime at = QDateTime::fromString(timestamp.toString(), Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(timestamp.toString(), Qt::ISODate);
        if (at.isValid())
            return at.toLocalTime();
        // A text that is no ISO date ends here; it is not tried as a number of milliseconds.
        return std::nullopt;
    }
    // The bound of 100 million days is roughly 274,000 years on either side of 1970.
    const std::optional<qint64> ms =
        platform::checked::jsonInt64(timestamp, platform::checked::Fraction::Refuse, -kMaxVisitMs, kMaxVisitMs);
    if (!ms)
        return std::nullopt;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(*ms);
    if (!at.isValid())
        return std::nullopt;
    return at.toLocalTime();
}

} // namespace

// A missing count is 0, so {"total":5} gives 0 and 5. A count that is present but unusable
// discards the pair, since one number without the other would mislead.
std::optional<FindCounts> decodeFindCounts(const QString &payload)
{
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const auto count = [&o](const QString &key) -> std::optional<int> {
        const QJsonValue value = o.value(key);
        if (value.isUndefined())
            return 0;
        // The upper limit is the largest int, which is what the narrowing cast below relies on.
        const std::optional<qint64> whole =
            platform::checked::jsonInt64(value, platform::checked::Fraction::Refuse, 0, std::numeric_limits<int>::max());
        return whole ? std::optional<int>(int(*whole)) : std::nullopt;
    };
    const std::optional<int> current = count(QStringLiteral("current"));
    const std::optional<int> total = count(QStringLiteral("total"));
    if (!current || !total)
        return std::nullopt;
    return FindCounts{*current, *total};
}

std::optional<LinkPress> decodeLinkPress(const QString &payload)
{
    const std::optional<QJsonObject> message = objectOf(payload);
    if (!message)
        return std::nullopt;
    // Only the address is required; a link without text still counts as a press, with an empty
    // text.
    LinkPress press{fieldText(*message, QStringLiteral("url")), fieldText(*message, QStringLiteral("text"))};
    // Like the image sheet, only web addresses: a page must not get "javascript:" into a new tab.
    if (!isWebAddress(press.url))
        return std::nullopt;
    return press;
}

std::optional<ImagePress> decodeImagePress(const QString &payload)
{
    const std::optional<QJsonObject> message = objectOf(payload);
    if (!message)
        return std::nullopt;
    ImagePress press{fieldText(*message, QStringLiteral("url")), fieldText(*message, QStringLiteral("title"))};
    if (!isWebAddress(press.url))
        return std::nullopt;
    return press;
}

std::optional<SitePermRequest> decodeSitePermRequest(const QString &message, QString *error)
{
    // Stores the reason if the caller asked for one and yields nullopt, so each refusal is a
    // single return. On success error is left untouched.
    const auto fail = [error](const QString &reason) -> std::optional<SitePermRequest> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    // Valid JSON that is not an object is refused with an empty reason, so callers must judge by
    // the returned value and not by whether error is empty.
    if (!doc.isObject())
        return fail({});
    const QJsonObject request = doc.object();
    // A missing caps is accepted and gives an empty capability list, while null or any other
    // non-list refuses the request.
    const QJsonValue caps = request.value(QStringLiteral("caps"));
    if (!caps.isUndefined() && !caps.isArray())
        return fail(QStringLiteral("caps is not a list"));
    SitePermRequest decoded;
    // The id is kept as the JSON value it came as, with no check, so a reply can carry it back in
    // the same type.
    decoded.reqId = request.value(QStringLiteral("reqId"));
    for (const QJsonValue &word : caps.toArray()) {
        if (!word.isString())
            return fail(QStringLiteral("a capability is not a text"));
        // Unknown words are skipped and repeats dropped, keeping the first order:
        // ["camera","other","camera"] gives Camera once. An element that is not a text refuses the
        // whole request instead.
        if (const auto capability = capabilityOfWord(word.toString());
            capability && !decoded.capabilities.contains(*capability))
            decoded.capabilities.append(*capability);
    }
    return decoded;
}

std::optional<SiteCapability> capabilityOfWord(const QString &word)
{
    for (const CapabilityWord &w : kRequestWords) {
        if (word == QLatin1StringView(w.word))
            return w.capability;
    }
    return std::nullopt;
}

QString wordOfCapability(SiteCapability capability)
{
    for (const CapabilityWord &w : kRequestWords) {
        if (w.capability == capability)
            return QString::fromLatin1(w.word);
    }
    return {};
}

std::optional<QString> decodeJsonValue(const QString &json)
{
    QJsonParseError error;
    // The brackets make a lone string or number parse as a document. They also let "1,2" parse as
    // two elements and an empty text as none, hence the check for exactly one.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + json.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = doc.array().first();
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    // Numbers, booleans, lists and objects come back as their source text, so 12.50 keeps its last
    // zero.
    return json.trimmed();
}

QString aboutTextFromProbeJson(const QString &json)
{
    std::optional<QString> value = decodeJsonValue(json);
    if (!value)
        return {};
    QString about = *value;
    // The probe answers JSON text: one more real decode, or the bare quotes dropped.
    if (about.size() >= 2 && about.startsWith(QLatin1Char('"')) && about.endsWith(QLatin1Char('"'))) {
        // For the description Hi the probe's JSON is "\"Hi\"": the first decode leaves "Hi" with
        // its quotes, and this one gives Hi. If the quoted text is not valid JSON, only its outer
        // quotes go.
        const std::optional<QString> inner = decodeJsonValue(about);
        about = inner ? *inner : about.mid(1, about.size() - 2);
    }
    // This replaces a backslash followed by the letter n, two characters left over from escaping;
    // real line breaks inside the text stay.
    about.replace(QLatin1StringView("\\n"), QLatin1StringView(" "));
    return about.trimmed();
}

std::optional<QDateTime> lastVisitIn(const QJsonArray &history, const QString &host, const QString &url)
{
    // The first usable match wins, so the answer is the newest visit only if the list runs from
    // newest to oldest. A matching entry whose timestamp cannot be read is passed over and the
    // search goes on.
    for (const QJsonValue &entry : history) {
        const QJsonObject visit = entry.toObject();
        const QString address = visit.value(QStringLiteral("url")).toString();
        if (address.isEmpty())
            continue;
        // An empty host would match every entry whose address has none; showSiteInfoSheet avoids
        // that by passing the whole address in its place.
        if (QUrl(address).host() != host && address != url)
            continue;
        if (const std::optional<QDateTime> at = visitTime(visit.value(QStringLiteral("timestamp"))))
            return at;
    }
    return std::nullopt;
}

} // namespace corvane::browser::pagetoolsmessages
