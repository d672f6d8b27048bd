/*
 * Searches two extension stores over HTTP and turns their replies into one kind of list item. Each
 * store's search builds its request and hands it, with a static reader function, to fetchAnswer,
 * which sets the limits, maps failures to CatalogFailure and has the reply read off the calling
 * thread. Firefox answers in JSON, which JsonNode::parse reads with the member order kept; the
 * Chrome store answers in HTML, which is cut up with regular expressions. The readers run on a
 * worker and so must not use the service's state. Once the service is closed, a search ends in
 * CatalogFailure::closed.
 */
#include "extensions/extensioncatalogservice.h"

#include "filtering/boundedfetch.h"
#include "platform/offthreadread.h"
#include "filtering/userscriptservice.h"
#include "platform/extensionids.h"
#include "platform/servicehosts.h"
#include "platform/orderedjson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <cmath>

namespace corvane::extensions {

using filtering::UserScriptService;

namespace {

// Each level of nesting is a further round of recursion through value, so this bounds the stack a
// reply can use. The root is depth 0.
constexpr int kMaxDepth = 256;
// A store's page of 30 add-ons holds some thousands of values; each read one costs about a hundred
// bytes, so a reply of a few MiB of empty arrays would take hundreds of MiB.
constexpr int kMaxValues = 500'000;

// A reader for text a strict JSON check has already accepted: it only has to keep member order.
class OrderedReader {
public:
    explicit OrderedReader(const QString &text)
        : m_text(text)
    {
    }
    // True only after value gave up over the count, which lets parse tell the two limits apart.
    bool tooManyValues() const { return m_values > kMaxValues; }

    // Reads the value at m_pos and leaves m_pos just behind it. The node must be a fresh one, as
    // strings, members and items are appended to it. A false ends the whole read, and the node may
    // then be half filled.
    bool value(JsonNode &out, int depth = 0)
    {
        if (depth > kMaxDepth)
            return false;
        // Containers and plain values count alike, before anything is stored for them; keys do not
        // count.
        if (++m_values > kMaxValues)
            return false;
        skip();
        if (m_pos >= m_text.size())
            return false;
        const QChar c = m_text.at(m_pos);
        if (c == u'{')
            return object(out, depth);
        if (c == u'[')
            return array(out, depth);
        if (c == u'"') {
            out.type = JsonNode::Type::String;
            return string(out.string);
        }
        return scalar(out);
    }

private:
    bool object(JsonNode &out, int depth)
    {
        out.type = JsonNode::Type::Object;
        ++m_pos;
        skip();
        // An empty object has to end here, because the loop below expects a key first.
        if (peek(u'}'))
            return ++m_pos, true;
        for (;;) {
            skip();
            QString key;
            if (!string(key))
                return false;
            skip();
            if (!peek(u':'))
                return false;
            ++m_pos;
            JsonNode child;
            if (!value(child, depth + 1))
                return false;
            // Duplicate keys are all stored in the order of the text; member() then finds the
            // first.
            out.members.append({key, std::move(child)});
            skip();
            if (peek(u','))
                ++m_pos;
            else if (peek(u'}'))
                return ++m_pos, true;
            else
                return false;
        }
    }

    bool array(JsonNode &out, int depth)
    {
        out.type = JsonNode::Type::Array;
        ++m_pos;
        skip();
        // Without this test the "]" of an empty array would reach scalar, which finds no number
        // there and fails.
        if (peek(u']'))
            return ++m_pos, true;
        for (;;) {
            JsonNode child;
            if (!value(child, depth + 1))
                return false;
            out.items.append(std::move(child));
            skip();
            if (peek(u','))
                ++m_pos;
            else if (peek(u']'))
                return ++m_pos, true;
            else
                return false;
        }
    }

    // true, false, null or a number.
    bool scalar(JsonNode &out)
    {
        // mid() gives a shorter text near the end, so the comparison fails there instead of
        // reading past it.
        if (m_text.mid(m_pos, 4) == QLatin1StringView("true")) {
            out.type = JsonNode::Type::Bool;
            out.boolean = true;
            return m_pos += 4, true;
        }
        if (m_text.mid(m_pos, 5) == QLatin1StringView("false")) {
            out.type = JsonNode::Type::Bool;
            return m_pos += 5, true;
        }
        // Nothing is set for null: the node keeps the state it was made with.
        if (m_text.mid(m_pos, 4) == QLatin1StringView("null"))
            return m_pos += 4, true;
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && QStringView(u"+-0123456789.eE").contains(m_text.at(m_pos)))
            ++m_pos;
        bool ok = false;
        out.type = JsonNode::Type::Number;
        out.number = QStringView(m_text).mid(start, m_pos - start).toDouble(&ok);
        return ok;
    }

    void skip()
    {
        while (m_pos < m_text.size() && QStringView(u" \t\r\n").contains(m_text.at(m_pos)))
            ++m_pos;
    }
    // Holds the bounds check, so callers may ask at the end of the text and simply get false.
    bool peek(char16_t c) const { return m_pos < m_text.size() && m_text.at(m_pos) == QChar(c); }
    // Appends the decoded text to out and stops behind the closing quote. It reads both keys and
    // values.
    bool string(QString &out)
    {
        if (!peek(u'"'))
            return false;
        ++m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == u'"')
                return true;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const QChar e = m_text.at(m_pos++);
            switch (e.unicode()) {
            case u'b': out.append(u'\b'); break;
            case u'f': out.append(u'\f'); break;
            case u'n': out.append(u'\n'); break;
            case u'r': out.append(u'\r'); break;
            case u't': out.append(u'\t'); break;
            case u'u': {
                bool ok = false;
                // Each escape is one UTF-16 unit. A character beyond 0xFFFF comes as two escapes,
                // and the two units appended in turn form its surrogate pair.
                const ushort unit = QStringView(m_text).mid(m_pos, 4).toUShort(&ok, 16);
                if (!ok)
                    return false;
                m_pos += 4;
                out.append(QChar(unit));
                break;
            }
            // Covers the escaped quote, backslash and slash, which stand for themselves.
            default: out.append(e);
            }
        }
        return false;
    }

    // A reference, not a copy: the text must live as long as the reader.
    const QString &m_text;
    qsizetype m_pos = 0;
    int m_values = 0;
};

QString numberText(double n)
{
    // Whole numbers are written without a fraction or exponent, so 5.0 gives "5". The checks come
    // before the cast, because converting a double that qint64 cannot hold is undefined. Other
    // numbers get 17 digits, enough to read the same double back.
    if (std::isfinite(n) && n == std::trunc(n) && std::abs(n) < 1e15)
        return QString::number(qint64(n));
    return QString::number(n, 'g', 17);
}

platform::HttpHeaders headers(std::initializer_list<std::pair<const char *, QByteArray>> list)
{
    platform::HttpHeaders h;
    for (const auto &[name, value] : list)
        h.append({QByteArray(name), value});
    return h;
}

QString classPattern(const QString &marker)
{
    // The marker may stand anywhere in the class attribute and is escaped, so it is matched
    // literally. The group is lazy and ends at the first closing tag of the four kinds, whichever
    // tag opened it.
    return QStringLiteral("<(?:h2|h3|p|span)[^>]*class=\"[^\"]*%1[^\"]*\"[^>]*>(.*?)</(?:h2|h3|p|span)>")
        .arg(QRegularExpression::escape(marker));
}

} // namespace

const JsonNode *JsonNode::member(const QString &key) const
{
    // Returns a pointer into this node's own list, so it is valid only while the node lives and
    // its members do not change.
    for (const auto &[name, value] : members) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

QString JsonNode::asText() const
{
    switch (type) {
    case Type::Null: return {};
    case Type::Bool: return boolean ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Number: return numberText(number);
    case Type::String: return string;
    case Type::Array:
    case Type::Object: break;
    }
    // Arrays and objects give a fixed placeholder, not their content, so a field of an unexpected
    // type still yields a short text.
    return type == Type::Array ? QStringLiteral("[…]") : QStringLiteral("{…}");
}

platform::Result<JsonNode, QString> JsonNode::parse(const QByteArray &json)
{
    // Checked in one pass that builds nothing (a document built only to be checked took twenty
    // times the reply).
    if (!platform::OrderedJson::accept(json.cbegin(), json.cend()))
        return QStringLiteral("FormatException: the reply is not JSON");
    // Needs a name of its own, since the reader keeps a reference to it.
    const QString text = QString::fromUtf8(json);
    JsonNode root;
    OrderedReader reader(text);
    // The syntax has been accepted above, so a refusal at this point is reported as one of the
    // reader's two limits.
    if (!reader.value(root))
        return reader.tooManyValues() ? QStringLiteral("FormatException: the reply holds too many values")
                                      : QStringLiteral("FormatException: the reply nests too deeply");
    return root;
}

QString sourceName(ExtensionCatalogSource source)
{
    return source == ExtensionCatalogSource::chrome ? QStringLiteral("chrome") : QStringLiteral("firefox");
}

QString ExtensionCatalogItem::installKey() const
{
    // The prefix keeps equal ids of the two stores apart: the id abc becomes "firefox:abc" or
    // "chrome:abc".
    return sourceName(source) + u':' + id;
}

// The query is taken by value here and in both searches, because a reference could dangle once the
// coroutine is suspended.
QCoro::Task<ExtensionCatalogService::SearchResult> ExtensionCatalogService::search(ExtensionCatalogSource source, QString query)
{
    // Tasks are named before they are awaited: GCC 12 destroys temporaries of a co_await twice.
    QCoro::Task<SearchResult> running = source == ExtensionCatalogSource::chrome ? searchChrome(query) : searchFirefox(query);
    co_return co_await running;
}

CatalogFailure CatalogFailure::refusedWith(int status, const QString &store)
{
    // These four statuses are reported as Busy; any other, such as 404 or 500, is Refused. The
    // number is kept in both cases.
    const bool busy = status == 429 || status == 502 || status == 503 || status == 504;
    return {busy ? Kind::Busy : Kind::Refused, status, QStringLiteral("%1 returned HTTP %2.").arg(store).arg(status)};
}

QCoro::Task<ExtensionCatalogService::SearchResult> ExtensionCatalogService::searchFirefox(QString query)
{
    if (m_disposed)
        co_return CatalogFailure::closed();
    query = query.trimmed();
    // Form encoding: a space is "+", everything else outside the unreserved marks percent-encoded.
    QStringList params;
    // A "+" in the query is already "%2B" at this point, so only real spaces turn into "+": "a+b
    // c" becomes "a%2Bb+c". An empty query leaves q out, and the request then asks for extensions
    // sorted by users.
    if (!query.isEmpty())
        params.append(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(query)).replace(QStringLiteral("%20"), QStringLiteral("+")));
    params.append(QStringLiteral("app=firefox"));
    params.append(QStringLiteral("type=extension"));
    params.append(QStringLiteral("page_size=%1").arg(firefoxPageSize));
    params.append(QStringLiteral("sort=users"));
    params.append(QStringLiteral("lang=en-US"));
    platform::HttpRequest request;
    request.url = platform::ServiceHosts::instance().url(QString::fromLatin1(UserScriptService::kAddonsApiService),
                                                         QStringLiteral("/api/v5/addons/search/"));
    // The parameters are encoded already; StrictMode takes them as they are, without the repairs
    // of the tolerant mode.
    request.url.setQuery(params.join(u'&'), QUrl::StrictMode);
    request.headers = headers({{"Accept", "application/json"},
                               {"Accept-Language", "en-US,en;q=0.9"},
                               {"User-Agent", "Mozilla/5.0 (compatible; Corvane/1.0; +" + QByteArray(kProductSite) + ")"}});
    QCoro::Task<SearchResult> answering = fetchAnswer(std::move(request), firefoxLimitMs, QStringLiteral("Firefox Add-ons"), readFirefoxAnswer);
    SearchResult items = co_await std::move(answering);
    co_return items;
}

QCoro::Task<ExtensionCatalogService::SearchResult> ExtensionCatalogService::fetchAnswer(platform::HttpRequest request, qint64 wholeMs,
                                                                                        QString store, SearchResult (*read)(const QByteArray &))
{
    filtering::FetchLimits limits;
    limits.wholeMs = wholeMs;
    limits.maxBytes = maxReplyBytes;
    QCoro::Task<platform::HttpResult> fetching = filtering::boundedFetch(m_http, request, limits);
    const platform::HttpResult reply = co_await fetching;
    // No HTTP reply at all: the status is 0 and the message is that of the transport.
    if (!reply.ok())
        co_return CatalogFailure{CatalogFailure::Kind::Unreachable, 0, reply.error().message};
    // Only 200 is read on; other success codes, such as 204, are reported as refused too.
    if (reply->status != 200)
        co_return CatalogFailure::refusedWith(reply->status, store);
    // Up to the reply cap of outside JSON or markup: read on a worker, dropped when the catalog
    // closes meanwhile.
    auto reading = platform::readOffThread(m_closed, [body = reply->body, read] { return read(body); });
    // The work holds the body and a plain function pointer, not this service, so the worker needs
    // nothing from it while this coroutine waits.
    std::optional<SearchResult> answer = co_await std::move(reading);
    // No value means that the catalog closed while the reply was being read, which is not the same
    // as an empty list.
    if (!answer)
        co_return CatalogFailure::closed();
    SearchResult items = std::move(*answer);
    co_return items;
}

ExtensionCatalogService::SearchResult ExtensionCatalogService::readFirefoxAnswer(const QByteArray &reply)
{
    const platform::Result<JsonNode, QString> body = JsonNode::parse(reply);
    if (!body.ok())
        return CatalogFailure::unreadable(body.error());
    QList<ExtensionCatalogItem> items;
    // JSON without a "results" array counts as a search without hits, not as a failure.
    const JsonNode *results = body->type == JsonNode::Type::Object ? body->member(QStringLiteral("results")) : nullptr;
    if (!results || results->type != JsonNode::Type::Array)
        return items;
    for (const JsonNode &addon : results->items) {
        if (addon.type != JsonNode::Type::Object)
            continue;
        const auto item = fromAmo(addon);
        // An error in one add-on fails the whole answer, while an add-on without a value is merely
        // left out.
        if (!item.ok())
            return CatalogFailure::unreadable(item.error());
        if (*item)
            items.append(**item);
        // Only items that were kept count, and the limit holds even when the store sends more than
        // was asked for.
        if (items.size() == firefoxPageSize)
            break;
    }
    return items;
}

// Has three outcomes: an item, an empty optional for an entry to skip, and an error text for a
// number field of the wrong type.
platform::Result<std::optional<ExtensionCatalogItem>, QString> ExtensionCatalogService::fromAmo(const JsonNode &addon)
{
    const auto text = [&addon](const char *key) {
        const JsonNode *v = addon.member(QString::fromLatin1(key));
        return v ? v->asText() : QString();
    };
    const QString slug = text("slug").trimmed();
    // The slug becomes the item's id, so an entry without one cannot be used.
    if (slug.isEmpty())
        return std::optional<ExtensionCatalogItem>();
    const QString type = text("type");
    // A missing type is accepted; only a type that is present and different rules the entry out.
    if (!type.isEmpty() && type != QLatin1StringView("extension"))
        return std::optional<ExtensionCatalogItem>();
    ExtensionCatalogItem item;
    item.source = ExtensionCatalogSource::firefox;
    item.id = slug;
    if (const JsonNode *authors = addon.member(QStringLiteral("authors"));
        authors && authors->type == JsonNode::Type::Array && !authors->items.isEmpty()
        && authors->items.first().type == JsonNode::Type::Object) {
        // Only the first author is shown; a list that is empty or starts with something other than
        // an object leaves the author blank.
        if (const JsonNode *name = authors->items.first().member(QStringLiteral("name")))
            item.author = name->asText();
    }
    if (const JsonNode *ratings = addon.member(QStringLiteral("ratings")); ratings && ratings->type == JsonNode::Type::Object) {
        // An absent or null average leaves the item's initial rating in place; only a value of
        // another type is an error.
        if (const JsonNode *average = ratings->member(QStringLiteral("average")); average && !average->isNull()) {
            if (average->type != JsonNode::Type::Number)
                return QStringLiteral("TypeError: ratings.average is not a number");
            item.rating = average->number;
        }
    }
    if (const JsonNode *promoted = addon.member(QStringLiteral("promoted")); promoted && promoted->type == JsonNode::Type::Array) {
        for (const JsonNode &p : promoted->items) {
            const JsonNode *category = p.type == JsonNode::Type::Object ? p.member(QStringLiteral("category")) : nullptr;
            // One matching category is enough, and later entries never take the mark away again.
            if (category && category->type == JsonNode::Type::String
                && (category->string == QLatin1StringView("recommended") || category->string == QLatin1StringView("line")))
                item.featured = true;
        }
    }
    // Stands in for a missing name or summary, in the same state that a JSON null is read into.
    const JsonNode none;
    const JsonNode *name = addon.member(QStringLiteral("name"));
    const JsonNode *summary = addon.member(QStringLiteral("summary"));
    item.name = localized(name ? *name : none);
    item.summary = localized(summary ? *summary : none);
    item.iconUrl = text("icon_url");
    if (const JsonNode *users = addon.member(QStringLiteral("average_daily_users")); users && !users->isNull()) {
        if (users->type != JsonNode::Type::Number)
            return QStringLiteral("TypeError: average_daily_users is not a number");
        item.users = qint64(std::trunc(users->number));
    }
    return std::optional<ExtensionCatalogItem>(item);
}

QString ExtensionCatalogService::localized(const JsonNode &value)
{
    if (value.type == JsonNode::Type::String)
        return value.string;
    if (value.type != JsonNode::Type::Object)
        return {};
    // The order is en-US, then en, then the first member in the reply's own order, which is why
    // the parser has to keep it. {"de":"Hallo","en":"Hello"} gives "Hello"; with only de and fr,
    // in that order, de wins. A null translation is passed over in the first two steps.
    for (const char *locale : {"en-US", "en"}) {
        if (const JsonNode *v = value.member(QString::fromLatin1(locale)); v && !v->isNull())
            return v->asText();
    }
    return value.members.isEmpty() ? QString() : value.members.first().second.asText();
}

QString ExtensionCatalogService::encodePathComponent(const QString &text)
{
    // The listed marks stay as they are, but a slash is encoded, so the query remains one path
    // segment: "a/b c" becomes "a%2Fb%20c".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

QCoro::Task<ExtensionCatalogService::SearchResult> ExtensionCatalogService::searchChrome(QString query)
{
    if (m_disposed)
        co_return CatalogFailure::closed();
    query = query.trimmed();
    const QString service = QString::fromLatin1(UserScriptService::kWebStoreService);
    platform::HttpRequest request;
    // Without a query the store's category page is read instead, since there is no search term to
    // put into the path.
    if (query.isEmpty()) {
        QUrlQuery params;
        params.addQueryItem(QStringLiteral("hl"), QStringLiteral("en"));
        request.url = platform::ServiceHosts::instance().url(service, QStringLiteral("/category/extensions"), params);
    } else {
        request.url = platform::ServiceHosts::instance().baseUrl(service);
        // The trailing slash is taken off, or the path appended below would start with two.
        const QString base = request.url.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
        // The URL is built as one encoded text: setPath would by default encode the percent signs
        // a second time.
        request.url = QUrl(base + QStringLiteral("/search/") + encodePathComponent(query) + QStringLiteral("?hl=en"),
                           QUrl::StrictMode);
    }
    request.headers = headers({{"Accept", "text/html,application/xhtml+xml"},
                               {"Accept-Language", "en-US,en;q=0.9"},
                               {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                              "Gecko) Chrome/136.0.0.0 Safari/537.36"}});
    QCoro::Task<SearchResult> answering = fetchAnswer(std::move(request), chromeLimitMs, QStringLiteral("Chrome Web Store"), readChromeAnswer);
    SearchResult items = co_await std::move(answering);
    co_return items;
}

ExtensionCatalogService::SearchResult ExtensionCatalogService::readChromeAnswer(const QByteArray &reply)
{
    const QString html = QString::fromUtf8(reply);
    QList<ExtensionCatalogItem> items = parseChromeStoreHtml(html);
    // An empty list alone is a valid answer. It becomes a failure only when the page also holds
    // "/unsupported".
    if (items.isEmpty() && html.contains(QLatin1StringView("/unsupported")))
        return CatalogFailure::unreadable(QStringLiteral("Chrome Web Store did not return a supported catalog page."));
    return items;
}

QList<ExtensionCatalogItem> ExtensionCatalogService::parseChromeStoreHtml(const QString &html)
{
    static const QRegularExpression idPattern(QStringLiteral("data-item-id=\"(%1)\"").arg(platform::kExtensionIdForm));
    static const QRegularExpression imagePattern(QStringLiteral("<img[^>]+src=\"([^\\\"]+)\""));
    QList<QRegularExpressionMatch> matches;
    for (auto it = idPattern.globalMatch(html); it.hasNext();)
        matches.append(it.next());
    QSet<QString> seen;
    QList<ExtensionCatalogItem> items;
    // The limit counts items that were kept, so repeated ids and entries without a name do not use
    // it up.
    for (qsizetype i = 0; i < matches.size() && items.size() < chromeMaxItems; ++i) {
        const QString id = matches.at(i).captured(1);
        if (seen.contains(id))
            continue;
        // Marked before the name is looked up, so the first place an id appears decides, even when
        // that entry is dropped.
        seen.insert(id);
        const qsizetype start = matches.at(i).capturedStart(0);
        // An item's markup runs up to the next id, or to the end of the page for the last one.
        // With ids at 100 and 400 in a page of 900 characters, the pieces are 100 to 400 and 400
        // to 900. This keeps one item from picking up the texts of the next.
        const qsizetype end = i + 1 < matches.size() ? matches.at(i + 1).capturedStart(0) : html.size();
        const QString chunk = html.mid(start, end - start);
        ExtensionCatalogItem item;
        item.source = ExtensionCatalogSource::chrome;
        item.id = id;
        item.name = classText(chunk, QStringLiteral("CiI2if"));
        // The second class is tried only when the first gives no text; an entry with neither is
        // dropped.
        if (item.name.isEmpty())
            item.name = classText(chunk, QStringLiteral("GzKZcb"));
        if (item.name.isEmpty())
            continue;
        // Attribute values carry entities as well, such as "&amp;" between URL parameters. Without
        // an image the URL is empty.
        item.iconUrl = decodeHtml(imagePattern.match(chunk).captured(1));
        bool ok = false;
        const double rating = classText(chunk, QStringLiteral("Vq0ZA")).toDouble(&ok);
        item.rating = ok && std::isfinite(rating) ? rating : 0;
        item.author = classText(chunk, QStringLiteral("cJI8ee"));
        item.summary = classText(chunk, QStringLiteral("g3IrHd"));
        item.featured = chunk.contains(QLatin1StringView("aria-label=\"Featured badge\"")) || chunk.contains(QLatin1StringView(">Featured<"));
        items.append(item);
    }
    return items;
}

QString ExtensionCatalogService::decodeHtml(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // Also matches hex digits without an "x"; such a reference fails the decimal conversion below
    // and stays in the text as it was.
    static const QRegularExpression numeric(QStringLiteral("&#(x?[0-9a-fA-F]+);"));
    QString result;
    qsizetype last = 0;
    for (auto it = numeric.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(out).mid(last, m.capturedStart(0) - last);
        const QString digits = m.captured(1);
        bool ok = false;
        // "&#x41;" is captured as "x41", loses its x and is read in base 16 as 65, the same "A" as
        // "&#65;".
        const qulonglong code = digits.startsWith(u'x') ? digits.mid(1).toULongLong(&ok, 16) : digits.toULongLong(&ok, 10);
        // 0x10FFFF is the last Unicode code point. Anything above it, or too large to convert, is
        // copied unchanged.
        if (ok && code <= 0x10FFFF) {
            const char32_t c = char32_t(code);
            // Goes through UTF-32, so a code above 0xFFFF becomes a proper surrogate pair.
            result += QString::fromUcs4(&c, 1);
        } else {
            result += m.captured(0);
        }
        last = m.capturedEnd(0);
    }
    // The text behind the last reference, or the whole text when there was none.
    result += QStringView(out).mid(last);
    return result;
}

QString ExtensionCatalogService::plainText(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text = html;
    // Tags go before the entities are decoded; in the other order an escaped "&lt;b&gt;" would
    // turn into a tag and vanish. The space keeps words apart: "a<br>b" becomes "a b".
    text.replace(tag, QStringLiteral(" "));
    text = decodeHtml(text);
    // Runs after decoding, so spaces that came from entities and from removed tags fold into one
    // as well.
    text.replace(space, QStringLiteral(" "));
    return text.trimmed();
}

QString ExtensionCatalogService::classText(const QString &chunk, const QString &marker)
{
    // The dot has to match line breaks, because an element's content may span several lines of
    // markup.
    const QRegularExpression pattern(classPattern(marker), QRegularExpression::CaseInsensitiveOption
                                                               | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = pattern.match(chunk);
    // Only the first matching element in the chunk counts; no match gives an empty string, which
    // callers take as "not there".
    return m.hasMatch() ? plainText(m.captured(1)) : QString();
}

QString ExtensionCatalogService::firstGroup(const QString &pattern, const QString &text)
{
    // The pattern needs a capture group of its own; with no match, or no such group, the result is
    // empty.
    return QRegularExpression(pattern).match(text).captured(1);
}

} // namespace corvane::extensions
