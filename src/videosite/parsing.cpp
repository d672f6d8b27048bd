/*
 * Turns the site's JSON, page scripts, display text and URLs into typed values. The JSON getters
 * share one lookup that folds a missing key and a null into "absent"; a value of the wrong kind
 * throws instead, so a changed answer is not mistaken for an empty one. The pointers they return
 * lead into the caller's JSON tree and last no longer than it does. A page's initial data goes
 * from its script texts through the separator search to extractJson, and the page keeps the object
 * found, or the failure.
 */
#include "videosite/parsing.h"

#include "videosite/errors.h"

#include "platform/checkednumbers.h"
#include "platform/clock.h"
#include "platform/jsonscan.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace corvane::videosite {

namespace {
int g_decodeCount = 0;

// Never returns, so the getters can read the value straight after their kind check without a
// branch of their own.
[[noreturn]] void invalidType(const Json &found, const QString &wanted)
{
    throw InvalidTypeError(QStringLiteral("Invalid type: %1 should be %2").arg(jsonKindName(found), wanted));
}

// Gives nullptr for a non-object as well as for a missing key or a null. The explicit null check
// lets callers treat any non-null result as a real value of some kind.
const Json *lookup(const Json &object, const std::string &key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}
} // namespace

const Json *GetOrNullMap::get(const Json &object, const std::string &key)
{
    const Json *value = lookup(object, key);
    if (value && !value->is_object())
        throw StateError(QStringLiteral("Type check failed: %1 is %2, not Map").arg(fromStd(key), jsonKindName(*value)));
    return value;
}

std::optional<QString> GetOrNullMap::getString(const Json &object, const std::string &key)
{
    const Json *value = lookup(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        invalidType(*value, QStringLiteral("String"));
    return fromStd(value->get<std::string>());
}

// Takes JSON integers alone: 3.0 or "3" is present but of another kind, so it throws rather than
// being converted.
std::optional<qint64> GetOrNullMap::getInt(const Json &object, const std::string &key)
{
    const Json *value = lookup(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number_integer())
        invalidType(*value, QStringLiteral("int"));
    return value->get<qint64>();
}

std::optional<bool> GetOrNullMap::getBool(const Json &object, const std::string &key)
{
    const Json *value = lookup(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        invalidType(*value, QStringLiteral("bool"));
    return value->get<bool>();
}

const Json *GetOrNullMap::getList(const Json &object, const std::string &key)
{
    const Json *value = lookup(object, key);
    if (value && !value->is_array())
        throw InvalidTypeError(QStringLiteral("Invalid type: %1 should be of type List").arg(jsonKindName(*value)));
    return value;
}

// The kind of the current value decides how a segment is read: "0" is a key in an object and an
// index in a list. For "contents/0/title" the steps are the key contents, its first element, then
// that element's title. A scalar met with segments still to go ends the walk with nullptr.
const Json *GetOrNullMap::getJson(const Json &object, const QString &path)
{
    const Json *current = &object;
    for (const QString &segment : path.split(u'/')) {
        // The previous step may have found nothing; this must be tested before current is
        // dereferenced.
        if (!current)
            return nullptr;
        if (current->is_object()) {
            current = lookup(*current, toStd(segment));
        } else if (current->is_array()) {
            bool ok = false;
            const qint64 index = segment.toLongLong(&ok);
            if (!ok || index < 0 || index >= qint64(current->size()))
                return nullptr;
            current = &(*current)[size_t(index)];
            // lookup already drops nulls on object steps; a list element needs the same treatment
            // here, or a null would reach the caller as a value.
            if (current->is_null())
                current = nullptr;
        } else {
            return nullptr;
        }
    }
    return current;
}

std::optional<QString> GetOrNullMap::getJsonString(const Json &object, const QString &path)
{
    const Json *value = getJson(object, path);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw StateError(QStringLiteral("Type check failed: %1 is %2, not String").arg(path, jsonKindName(*value)));
    return fromStd(value->get<std::string>());
}

const Json *GetOrNullMap::getJsonObject(const Json &object, const QString &path)
{
    const Json *value = getJson(object, path);
    if (value && !value->is_object())
        throw StateError(QStringLiteral("Type check failed: %1 is %2, not Map").arg(path, jsonKindName(*value)));
    return value;
}

const Json *GetOrNullMap::getJsonList(const Json &object, const QString &path)
{
    const Json *value = getJson(object, path);
    if (value && !value->is_array())
        throw StateError(QStringLiteral("Type check failed: %1 is %2, not List").arg(path, jsonKindName(*value)));
    return value;
}

// Trims for the test alone: text with any content comes back with its outer spaces intact.
std::optional<QString> StringUtility::nullIfWhitespace(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QString StringUtility::stripNonDigits(const QString &text)
{
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    return QString(text).remove(nonDigits);
}

// Works from the left, multiplying the running total by 60 before adding each part. "1:02:03" goes
// 1, then 1 * 60 + 2 = 62, then 62 * 60 + 3 = 3723 seconds. The first part has no cap of 59, so
// "90:00" is 5400.
std::optional<Duration> StringUtility::toDuration(const QString &text)
{
    if (text == QLatin1String("LIVE") || text == QLatin1String("SHORTS") || text.trimmed().isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(u':');
    if (parts.size() > 3)
        throw StateError(QStringLiteral("Invalid duration parts"));
    // Plain digits only: no signs ("1:-30"), and past the first part no more than 59.
    std::optional<qint64> seconds = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool digitFirst = !parts[i].isEmpty() && parts[i][0] >= u'0' && parts[i][0] <= u'9';
        const auto value = platform::checked::parseInt64(parts[i], 0, i == 0 ? platform::checked::kInt64Max : 59);
        if (!digitFirst || !value)
            return std::nullopt;
        // Checked arithmetic, since the first part may be as large as a qint64: an overflow here
        // or in the addition ends as no duration.
        seconds = platform::checked::multiply(*seconds, 60);
        if (seconds)
            seconds = platform::checked::add(*seconds, *value);
        if (!seconds)
            return std::nullopt;
    }
    return Duration(*seconds);
}

// Looks at the first occurrence of separator alone, and anything between it and the "{" is
// skipped. Unbalanced braces, text past the limits and malformed JSON all give none, which lets
// extractGenericData go on to its next separator.
std::optional<Json> StringUtility::extractJson(const QString &text, const QString &separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = text.indexOf(u'{', at + separator.size());
    if (start < 0)
        return std::nullopt;
    const std::optional<QStringView> object = platform::balancedObject(text, start);
    if (!object)
        return std::nullopt;
    ++g_decodeCount;
    // One copy of the object's text, read in place (a second, as a std::string, was 14 MB more
    // at the peak of a 14 MB search page).
    const QByteArray utf8 = object->toUtf8();
    // Tested before the parse, so that text past the limits never gets a tree built for it.
    if (!platform::jsonWithinLimits(utf8.cbegin(), utf8.cend()))
        return std::nullopt;
    try {
        Json value = Json::parse(utf8.cbegin(), utf8.cend());
        if (value.is_object())
            return value;
    } catch (const nlohmann::json::parse_error &) {
    }
    return std::nullopt;
}

int StringUtility::decodeCount() { return g_decodeCount; }

bool StringUtility2::isNullOrWhiteSpace(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// Reads whatever digits remain once the rest is removed: "1,234 views" becomes "1234" and gives
// 1234. Text without digits leaves an empty string, which fails the conversion and gives none, as
// does a number too large for qint64.
std::optional<qint64> StringUtility2::parseInt(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString digits = StringUtility::stripNonDigits(*text);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A relative reference is valid for QUrl too, so a result need not have a scheme or host.
std::optional<QUrl> StringUtility2::toUri(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// No text gives none, but blank text is present and malformed, so it throws.
std::optional<QDateTime> StringUtility2::tryParseDateTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QDateTime value = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        throw FormatError(QStringLiteral("Invalid date: %1").arg(*text));
    return value;
}

std::optional<QDateTime> StringUtility2::toDateTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Four words mean a leading one such as "Streamed", which is dropped to leave amount, unit and
    // a last word that is not examined. "Streamed 2 weeks ago" becomes 2 and "weeks", so 2 *
    // 604800 = 1209600 seconds are taken off.
    QStringList words = text->trimmed().split(u' ');
    if (words.size() == 4)
        words.removeFirst();
    if (words.size() != 3)
        return std::nullopt;
    const std::optional<qint64> amount = platform::checked::parseInt64(words[0], 0);
    if (!amount)
        throw FormatError(QStringLiteral("Invalid number: %1").arg(words[0]));
    // Further back than this is no date a page means, and QDateTime's range ends not far beyond.
    constexpr qint64 kMaxSecondsAgo = qint64(10'000) * 365 * 86400;
    // Matched as prefixes, so "day" covers "days" too. No name here is the start of another, so
    // their order does not matter. A month counts as 30 days and a year as 365, which makes older
    // results approximate.
    static const std::pair<const char *, qint64> units[] = {
        {"second", 1},
        {"minute", 60},
        {"hour", 3600},
        {"day", 86400},
        {"week", 7 * 86400},
        {"month", 30 * 86400},
        {"year", 365 * 86400},
    };
    const QString &unit = words[1];
    for (const auto &[name, seconds] : units) {
        if (unit.startsWith(QLatin1String(name))) {
            const std::optional<qint64> ago = platform::checked::multiply(*amount, seconds);
            // An empty product means the multiplication overflowed; it is refused together with
            // amounts past the limit. "10000 years" is exactly at the limit and passes, "10001
            // years" throws.
            if (!ago || *ago > kMaxSecondsAgo)
                throw FormatError(QStringLiteral("Time out of range: %1").arg(*text));
            return platform::Clock::instance().now().toLocalTime().addSecs(-*ago);
        }
    }
    throw StateError(QStringLiteral("Couldn't parse %1 unit of time. Please report this to Corvane support!").arg(unit));
}

// Both sources go through place, the URL's own pairs first, so later values win while the first
// position is kept. "a=1&b=2&a=3" with b set to x gives "a=3&b=x". A name without "=" comes out
// with one: "flag" becomes "flag=".
QUrl UriUtils::replaceQueryParameters(const QUrl &url, const QList<std::pair<QString, QString>> &parameters)
{
    QList<std::pair<QString, QString>> items; // encoded name, encoded value
    const auto place = [&](const QString &name, const QString &value) {
        for (auto &item : items) {
            // Names are compared decoded, so two spellings of one name, such as "a%62" and "ab",
            // share an entry. The first spelling stays in the result.
            if (QUrl::fromPercentEncoding(item.first.toUtf8()) == QUrl::fromPercentEncoding(name.toUtf8())) {
                item.second = value;
                return;
            }
        }
        items.append({name, value});
    };
    const QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty()) {
        for (const QString &pair : query.split(u'&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf(u'=');
            place(eq < 0 ? pair : pair.left(eq), eq < 0 ? QString() : pair.mid(eq + 1));
        }
    }
    // Parameters arrive as plain text and are encoded here, because items holds encoded text. A
    // "&" or "=" inside a value becomes %26 or %3D and cannot split the pair when the parts are
    // joined.
    for (const auto &[name, value] : parameters)
        place(QString::fromLatin1(QUrl::toPercentEncoding(name)), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    QStringList parts;
    for (const auto &[name, value] : items)
        parts << name + u'=' + value;
    QUrl result = url;
    result.setQuery(parts.join(u'&'), QUrl::StrictMode);
    return result;
}

// Anything but a list gives an empty string. A run that is no object, or whose text is not a
// string, also adds "null": the runs "a" and an empty object give "anull".
QString RunsParser::parseRuns(const Json &runs)
{
    QString out;
    if (!runs.is_array())
        return out;
    for (const Json &run : runs) {
        const Json *text = run.is_object() ? lookup(run, "text") : nullptr;
        out += text && text->is_string() ? fromStd(text->get<std::string>()) : QStringLiteral("null");
    }
    return out;
}

// The key is joined into a path, so it may itself contain slashes. An empty list of runs gives an
// empty string, not none.
std::optional<QString> runsText(const Json &object, const QString &key)
{
    const Json *runs = GetOrNullMap::getJson(object, key + QStringLiteral("/runs"));
    if (!runs || !runs->is_array())
        return std::nullopt;
    return RunsParser::parseRuns(*runs);
}

QStringList YoutubePage::scriptTexts() const
{
    QStringList texts;
    if (!m_root)
        return texts;
    for (const platform::HtmlElement &script : m_root->select(QStringLiteral("script")))
        texts << script.text();
    return texts;
}

// Data handed to the constructor is returned without touching the scripts. The reference points
// into the page and is valid as long as the page lives.
const Json &YoutubePage::initialDataJson() const
{
    // A kept failure is thrown again before any search, so repeated calls on a page without the
    // object stay cheap.
    if (m_initialDataFailure)
        std::rethrow_exception(m_initialDataFailure);
    if (!m_initialData) {
        static const QStringList separators{QStringLiteral("var ytInitialData = "), QStringLiteral("window[\"ytInitialData\"] =")};
        try {
            // The lambda moves the object out, which avoids copying a large tree. A page without a
            // root has no scripts and so ends in the failure callback, which has to throw because
            // extractGenericData has no value to return.
            m_initialData = GenericExtract::extractGenericData<Json>(
                scriptTexts(), separators, [](Json &&object) { return std::move(object); },
                [this] {
                    throw TransientFailureException(
                        QStringLiteral("Failed to retrieve initial data from %1, please report this to Corvane support.").arg(pageName()));
                });
        } catch (...) {
            m_initialDataFailure = std::current_exception();
            throw;
        }
    }
    return *m_initialData;
}

} // namespace corvane::videosite
