#pragma once

#include "videosite/json.h"

#include "platform/html.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace corvane::videosite {

using Duration = std::chrono::seconds;

// Tolerant lookups on the site's JSON: a missing key or a null gives nullptr / nullopt.
struct GetOrNullMap {
    // An object value; any other kind is a failed type check (a defect).
    static const Json *get(const Json &object, const std::string &key);
    // A value of the wanted kind; another kind is the recoverable "Invalid type" failure.
    static std::optional<QString> getString(const Json &object, const std::string &key);
    static std::optional<qint64> getInt(const Json &object, const std::string &key);
    static std::optional<bool> getBool(const Json &object, const std::string &key);
    // A list; another kind is "Invalid type: <kind> should be of type List".
    static const Json *getList(const Json &object, const std::string &key);
    // The value at the end of a slash path ("contents/0/title"): objects step by key, lists by an
    // index in range; anything else gives nullptr.
    static const Json *getJson(const Json &object, const QString &path);
    // The same with a wanted kind at the end: another kind there is a failed type check (a defect).
    static std::optional<QString> getJsonString(const Json &object, const QString &path);
    static const Json *getJsonObject(const Json &object, const QString &path);
    static const Json *getJsonList(const Json &object, const QString &path);
};

struct StringUtility {
    static std::optional<QString> nullIfWhitespace(const QString &text);
    static QString stripNonDigits(const QString &text);
    // "4:13", "1:02:03", "45"; "LIVE", "SHORTS" and blank give none, as does a part that is not a
    // number; four or more parts are the defect "Invalid duration parts".
    static std::optional<Duration> toDuration(const QString &text);
    // The JSON object that follows separator in text: the balanced braces from the first "{" on
    // (strings and escapes respected), decoded once. None when there is no such object.
    static std::optional<Json> extractJson(const QString &text, const QString &separator);
    // How many times extractJson has run the JSON decoder (for the tests of its cost).
    static int decodeCount();
};

struct StringUtility2 {
    static bool isNullOrWhiteSpace(const std::optional<QString> &text);
    static std::optional<qint64> parseInt(const std::optional<QString> &text);
    static std::optional<QUrl> toUri(const QString &text);
    // ISO 8601; a malformed text is a FormatError.
    static std::optional<QDateTime> tryParseDateTime(const std::optional<QString> &text);
    // "3 days ago", "Streamed 2 weeks ago": now (Clock's wall time, local) less the amount.
    static std::optional<QDateTime> toDateTime(const std::optional<QString> &text);
};

// The first separator whose first script holds a JSON object gives builder(object); none: fail().
// The object is handed over to keep, so that a builder that keeps it whole need not copy its tree.
struct GenericExtract {
    template <typename T>
    static T extractGenericData(const QStringList &scripts, const QStringList &separators,
                                const std::function<T(Json &&)> &builder, const std::function<void()> &fail)
    {
        for (const QString &separator : separators) {
            for (const QString &script : scripts) {
                if (!script.contains(separator))
                    continue;
                if (auto object = StringUtility::extractJson(script, separator))
                    return builder(std::move(*object));
                break;
            }
        }
        fail();
        throw std::logic_error("extractGenericData: the failure maker did not throw");
    }
};

struct UriUtils {
    // The URL's own query (one value per name, the last one kept, in first-seen order) overlaid by
    // parameters: a given name replaces in place, a new one is appended.
    static QUrl replaceQueryParameters(const QUrl &url, const QList<std::pair<QString, QString>> &parameters);
};

struct RunsParser {
    // The "text" of every run joined with nothing between; a run without text writes "null".
    static QString parseRuns(const Json &runs);
};

// The runs of key K of object: K/runs joined; none when K or its runs are missing.
std::optional<QString> runsText(const Json &object, const QString &key);

// Base of the page models: a parsed HTML page (or a JSON answer) and its initial data, extracted
// from the page's scripts on first use and kept once found.
class YoutubePage {
public:
    virtual ~YoutubePage() = default;
    const Json &initialDataJson() const;
    const std::optional<platform::HtmlDocument> &root() const { return m_root; }
    // The text of every script element, in document order.
    QStringList scriptTexts() const;

protected:
    explicit YoutubePage(std::optional<platform::HtmlDocument> root, std::optional<Json> initialData = std::nullopt)
        : m_root(std::move(root))
        , m_initialData(std::move(initialData))
    {
    }
    virtual QString pageName() const = 0;

private:
    std::optional<platform::HtmlDocument> m_root;
    mutable std::optional<Json> m_initialData;
    // Kept, so that a page without the object is searched once.
    mutable std::exception_ptr m_initialDataFailure;
};

} // namespace corvane::videosite
