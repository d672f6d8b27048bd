#pragma once

#include "platform/canceltoken.h"
#include "platform/httpclient.h"
#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>
#include <utility>

namespace corvane::extensions {

// A JSON value that keeps its object members in reply order (QJsonObject sorts them, and the
// catalog's localised fields fall back to their first member as the store sent it).
struct JsonNode {
    enum class Type { Null,
                      Bool,
                      Number,
                      String,
                      Array,
                      Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    QString string;
    QList<JsonNode> items;
    QList<std::pair<QString, JsonNode>> members;

    // A member by key (the first of that name), or nullptr.
    const JsonNode *member(const QString &key) const;
    bool isNull() const { return type == Type::Null; }
    // Text of a member value: strings as they are, numbers and booleans in JSON spelling, null empty.
    QString asText() const;
    // One JSON document; none with the decoder's message when it is not JSON.
    static platform::Result<JsonNode, QString> parse(const QByteArray &json);
};

enum class ExtensionCatalogSource { chrome,
                                    firefox };

// One search result of either store; immutable once read.
struct ExtensionCatalogItem {
    ExtensionCatalogSource source = ExtensionCatalogSource::chrome;
    QString id; // the 32-letter extension id (chrome) or the add-on's slug (firefox)
    QString name;
    QString summary;
    QString iconUrl;
    qint64 users = 0;
    QString author;
    double rating = 0;
    bool featured = false;

    // "chrome:<id>" or "firefox:<slug>": the library keys its install progress by it.
    QString installKey() const;
    bool operator==(const ExtensionCatalogItem &) const = default;
};

QString sourceName(ExtensionCatalogSource source);

// Why a search has nothing to show: what kind of failure the library words for the user, the
// store's HTTP status when it refused, and the detail the log keeps.
struct CatalogFailure {
    enum class Kind {
        Unreachable, // no answer: no network, the host not found, timed out
        Busy,        // the store asked to come back later (429, 502, 503, 504)
        Refused,     // any other status than 200
        Unreadable,  // an answer that is not a catalog page or holds what it cannot
        Closed,      // the library closed first
    };
    Kind kind = Kind::Unreadable;
    int httpStatus = 0;
    QString detail;

    // A store's answer that is not a catalog (the readers' own messages).
    static CatalogFailure unreadable(QString detail) { return {Kind::Unreadable, 0, std::move(detail)}; }
    static CatalogFailure closed() { return {Kind::Closed, 0, QStringLiteral("The catalog is closed.")}; }
    // A status other than 200 from the named store.
    static CatalogFailure refusedWith(int status, const QString &store);
};

// The search behind the extension library: the add-on store's public JSON search and the web
// store's HTML pages, read with fixed patterns, both turned into one item shape. One request per
// search, nothing cached; an answer that cannot be used is an error, never an empty list. The
// hosts are the user-script store's ServiceHosts entries, so tests point them at loopback fakes.
class ExtensionCatalogService {
public:
    using SearchResult = platform::Result<QList<ExtensionCatalogItem>, CatalogFailure>;

    static constexpr int firefoxPageSize = 30;
    static constexpr int chromeMaxItems = 40;
    static constexpr qint64 firefoxLimitMs = 20000;
    static constexpr qint64 chromeLimitMs = 25000;
    static constexpr qint64 maxReplyBytes = 8 * 1024 * 1024;
    // The product's web site named in the add-on request's user agent (a build setting).
    static constexpr auto kProductSite = "https://corvane.app";

    // The stores are asked through http.
    explicit ExtensionCatalogService(platform::HttpClient &http)
        : m_http(http)
    {
    }

    QCoro::Task<SearchResult> search(ExtensionCatalogSource source, QString query);
    QCoro::Task<SearchResult> searchFirefox(QString query);
    QCoro::Task<SearchResult> searchChrome(QString query);
    // Closes the service: searches started afterwards fail, answers of earlier ones are the caller's
    // to drop; an answer still being read is dropped here.
    void dispose()
    {
        m_disposed = true;
        m_closed.cancel(QStringLiteral("The catalog is closed."));
    }

    static QList<ExtensionCatalogItem> parseChromeStoreHtml(const QString &html);
    // A whole store answer as the search hands it back (run on a worker).
    static SearchResult readFirefoxAnswer(const QByteArray &reply);
    static SearchResult readChromeAnswer(const QByteArray &reply);
    // One add-on of the reply; none for a theme, a dictionary, a blank slug. A count or rating that
    // is present but not a number is an error for the whole search.
    static platform::Result<std::optional<ExtensionCatalogItem>, QString> fromAmo(const JsonNode &addon);
    static QString localized(const JsonNode &value);
    static QString decodeHtml(const QString &text);
    static QString plainText(const QString &html);
    static QString classText(const QString &chunk, const QString &marker);
    static QString firstGroup(const QString &pattern, const QString &text);
    // The path component of a Chrome search: every byte but the unreserved marks percent-encoded.
    static QString encodePathComponent(const QString &text);

private:
    // The store's answer to request, fetched within wholeMs and the reply cap, then read by read
    // on a worker; store names the store in the message of a refused request.
    QCoro::Task<SearchResult> fetchAnswer(platform::HttpRequest request, qint64 wholeMs, QString store,
                                          SearchResult (*read)(const QByteArray &));

    platform::HttpClient &m_http;
    bool m_disposed = false;
    platform::CancelToken m_closed;
};

} // namespace corvane::extensions
