/*
 * Builds suggestion rows from browsing history, typed text and the reply of a web service. While
 * the user types, typedRows() gives the immediate rows, suggestUrl() the address to ask,
 * parseReply() the words in the answer, and merge() joins those words to the rows; sending the
 * request is left to the caller. recentRows() and topVisited() serve the case without typed text,
 * and submitTarget() decides where submitted text leads. The functions take their lists as
 * arguments and return new ones, so the caller holds the current rows between steps.
 */
#include "navigation/searchsuggestions.h"

#include "i18n/applocale.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "webview/urlrules.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>

namespace corvane::navigation {

QVariantMap Suggestion::toVariant() const
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("isSearch"), isSearch},
            {QStringLiteral("icon"), isSearch ? QStringLiteral("search") : QStringLiteral("history")}};
}

QVariantMap MostVisitedSuggestion::toVariant() const
{
    // Only the displayed host loses its prefix; the real one stays available under its own key.
    QString shown = host;
    if (shown.startsWith(QLatin1StringView("www.")))
        shown = shown.mid(4);
    return {{QStringLiteral("host"), host},
            {QStringLiteral("shownHost"), shown},
            {QStringLiteral("label"), label},
            {QStringLiteral("url"), url}};
}

namespace SearchSuggestions {

namespace {

// An entry that is not a map, or lacks the key, reads as empty text, so callers test for emptiness
// instead of validity.
QString entryText(const QVariant &entry, const char *key)
{
    return entry.toMap().value(QLatin1StringView(key)).toString();
}

// A page without a title shows its address as the label; the value is the address exactly as
// stored.
Suggestion historyRow(const QVariant &entry)
{
    const QString url = entryText(entry, "url");
    const QString title = entryText(entry, "title");
    return {title.isEmpty() ? url : title, url, false};
}

// Leaves the same characters bare as JavaScript's encodeURIComponent. A space becomes %20 and &
// becomes %26, so typed text cannot split the query into extra parameters.
QString encodeComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

} // namespace

// Keeps the first entry for each address, so the order of the history decides which title is
// shown. Addresses are compared trimmed and lower-cased, and entries without one are skipped
// without using up the limit.
QList<Suggestion> recentRows(const QVariantList &history)
{
    QList<Suggestion> rows;
    QSet<QString> seen;
    for (const QVariant &entry : history) {
        const QString url = entryText(entry, "url").trimmed();
        if (url.isEmpty() || seen.contains(url.toLower()))
            continue;
        seen.insert(url.toLower());
        rows.append(historyRow(entry));
        if (rows.size() >= recentLimit)
            break;
    }
    return rows;
}

// The order is fixed: an open row if the text reads as an address, then the search row, then
// history entries whose address or title contains the text. The first one or two rows count
// towards typedLimit, so an address leaves one place fewer for history.
QList<Suggestion> typedRows(const QString &text, const QVariantList &history, const QString &searchPrefix,
                            const QString &openPrefix)
{
    const QString query = text.trimmed();
    QList<Suggestion> rows;
    if (const QString address = typedAddressOf(query); !address.isEmpty())
        rows.append({openPrefix + QStringLiteral(": ") + query, address, false});
    rows.append({searchPrefix + QStringLiteral(": ") + query, query, true});
    const QString q = query.toLower();
    for (const QVariant &entry : history) {
        if (rows.size() >= typedLimit)
            break;
        if (entryText(entry, "url").toLower().contains(q) || entryText(entry, "title").toLower().contains(q))
            rows.append(historyRow(entry));
    }
    return rows;
}

// No value means the body was malformed; an empty list means valid JSON with nothing to offer. Two
// shapes are read: an array whose second element is the list, so ["ca",["cat","car"]] gives cat
// and car, and an object with a "suggestions" list.
std::optional<QStringList> parseReply(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    QStringList items;
    if (doc.isArray()) {
        const QJsonArray top = doc.array();
        if (top.size() < 2 || !top.at(1).isArray())
            return QStringList();
        for (const QJsonValue &v : top.at(1).toArray()) {
            // In the array form a single item that is not text rejects the whole reply, including
            // the items already collected.
            if (!v.isString())
                return std::nullopt;
            items.append(v.toString());
        }
        return items;
    }
    const QJsonValue list = doc.object().value(QLatin1StringView("suggestions"));
    if (!list.isArray())
        return QStringList();
    for (const QJsonValue &v : list.toArray()) {
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            // "term" is consulted only when "value" is absent; a "value" that is present but not
            // text gives an empty item instead.
            const QJsonValue value = o.contains(QLatin1StringView("value")) ? o.value(QLatin1StringView("value"))
                                                                            : o.value(QLatin1StringView("term"));
            items.append(value.isString() ? value.toString() : QString());
        } else {
            items.append(v.toVariant().toString());
        }
    }
    return items;
}

// Appends web words after the current rows, so the final cut to mergedLimit drops web words first.
// webTakeLimit is applied before words already on show are removed, so fewer than that many may be
// added.
QList<Suggestion> merge(const QList<Suggestion> &current, const QStringList &items, const QString &query)
{
    QList<Suggestion> added;
    for (const QString &item : items) {
        // The typed text itself is dropped whatever its case, as typedRows() already offers a
        // search for it.
        if (item.compare(query, Qt::CaseInsensitive) == 0)
            continue;
        added.append({item, item, true});
        if (added.size() >= webTakeLimit)
            break;
    }
    // With nothing to add, the current rows come back as they are, without the cut to mergedLimit.
    if (added.isEmpty())
        return current;
    QSet<QString> labels;
    for (const Suggestion &s : current)
        labels.insert(s.label);
    QList<Suggestion> out = current;
    for (const Suggestion &s : std::as_const(added))
        if (!labels.contains(s.label))
            out.append(s);
    return out.mid(0, mergedLimit);
}

// Runs at the start of each suggestUrl() call, so the defaults are in place before a host is
// looked up.
void registerServiceHosts()
{
    platform::ServiceHosts &hosts = platform::ServiceHosts::instance();
    const auto set = [&hosts](QLatin1StringView service, const char *base) {
        hosts.setDefault(QString(service), QUrl(QString::fromLatin1(base)));
    };
    set(googleSuggest, "https://www.google.com");
    set(bingSuggest, "https://api.bing.com");
    set(duckDuckGoSuggest, "https://duckduckgo.com");
    set(braveSuggest, "https://search.brave.com");
    set(ecosiaSuggest, "https://ac.ecosia.org");
    set(yahooSuggest, "https://ff.search.yahoo.com");
    set(startpageSuggest, "https://www.startpage.com");
    set(baiduSuggest, "https://suggestion.baidu.com");
}

QUrl suggestUrl(const QString &engineId, const QString &query, const QString &lang)
{
    registerServiceHosts();
    // Every value is percent-encoded here; the query keeps it as given.
    QList<std::pair<QString, QString>> items;
    // Google's service and path are the starting values; an unknown engine id reaches the last
    // branch, which keeps them and sets only the parameters.
    QLatin1StringView service = googleSuggest;
    QString path = QStringLiteral("complete/search");
    const QString q = encodeComponent(query);
    if (engineId == QLatin1StringView("bing")) {
        service = bingSuggest;
        path = QStringLiteral("qsonhs.aspx");
        items = {{QStringLiteral("q"), q}, {QStringLiteral("mkt"), encodeComponent(lang)}};
    } else if (engineId == QLatin1StringView("duckduckgo") || engineId == QLatin1StringView("ddg")) {
        service = duckDuckGoSuggest;
        path = QStringLiteral("ac/");
        // This service gets the language with an underscore, so en-us is sent as en_us. The
        // replacement works on a copy because lang is const.
        items = {{QStringLiteral("q"), q}, {QStringLiteral("kl"), encodeComponent(QString(lang).replace(u'-', u'_'))}};
    } else if (engineId == QLatin1StringView("brave")) {
        service = braveSuggest;
        path = QStringLiteral("api/suggest");
        items = {{QStringLiteral("q"), q}, {QStringLiteral("rich"), QStringLiteral("true")}};
    } else if (engineId == QLatin1StringView("ecosia")) {
        service = ecosiaSuggest;
        path = QStringLiteral("autocomplete");
        items = {{QStringLiteral("q"), q}, {QStringLiteral("type"), QStringLiteral("list")}};
    } else if (engineId == QLatin1StringView("yahoo")) {
        service = yahooSuggest;
        path = QStringLiteral("sugg/gossip/gossip-us-ura/");
        // The stored preference wins; the built-in id is used only when the store returns no
        // value.
        const QString appId = platform::PrefsStore::instance().getString(QString(yahooAppIdKey)).value_or(QString(yahooAppIdDefault));
        items = {{QStringLiteral("output"), QStringLiteral("fxjson")}, {QStringLiteral("appid"), encodeComponent(appId)}, {QStringLiteral("command"), q}};
    } else if (engineId == QLatin1StringView("startpage")) {
        service = startpageSuggest;
        path = QStringLiteral("suggestions");
        items = {{QStringLiteral("q"), q}, {QStringLiteral("lang"), encodeComponent(lang)}};
    } else if (engineId == QLatin1StringView("baidu")) {
        service = baiduSuggest;
        path = QStringLiteral("su");
        items = {{QStringLiteral("wd"), q}, {QStringLiteral("cb"), QStringLiteral("window.bdsug.sug")}};
    } else {
        items = {{QStringLiteral("client"), QStringLiteral("firefox")}, {QStringLiteral("hl"), encodeComponent(lang)}, {QStringLiteral("q"), q}};
    }
    QUrlQuery urlQuery;
    urlQuery.setQueryItems(items);
    return platform::ServiceHosts::instance().url(QString(service), path, urlQuery);
}

// Joins language and country, then normalises: pt with BR becomes pt_BR and finally pt-br. A
// result shorter than two characters is replaced by the app's own code, returned unchanged, or by
// en when that is empty.
QString languageCode(const i18n::AppLocale &locale, const QString &appLanguageCode)
{
    QString code = locale.language();
    if (locale.hasCountry())
        code += QLatin1Char('_') + locale.country();
    code = code.replace(u'_', u'-').toLower();
    if (code.size() >= 2)
        return code;
    return appLanguageCode.isEmpty() ? QStringLiteral("en") : appLanguageCode;
}

// Text that already has a lower-case web scheme passes through unchanged; the rest is left to the
// URL rules. Callers treat an empty result as "not an address".
QString typedAddressOf(const QString &query)
{
    if (query.startsWith(QLatin1StringView("http://")) || query.startsWith(QLatin1StringView("https://")))
        return query;
    return webview::UrlRules::typedAddress(query);
}

// An address wins over a search. searchUrl is called only for other text and must hold a function
// then, since calling an empty std::function throws.
QString submitTarget(const QString &query, const std::function<QString(const QString &)> &searchUrl)
{
    if (const QString address = typedAddressOf(query); !address.isEmpty())
        return address;
    return searchUrl(query);
}

QList<MostVisitedSuggestion> topVisited(const QVariantList &history, const QList<Shortcut> &shortcuts,
                                        bool excludeShortcutHosts)
{
    QSet<QString> shortcutHosts;
    for (const Shortcut &s : shortcuts) {
        const QUrl url(s.url);
        if (url.isValid() && !url.host().isEmpty())
            shortcutHosts.insert(url.host().toLower());
    }
    const QString google(googleSearchHost);
    const QString wwwGoogle = QStringLiteral("www.") + google;
    struct Count {
        QString host;
        int visits = 0;
        QString url;
        QString title;
    };
    QList<Count> counts;
    // Maps a host to its position in counts. Positions stay valid while the list grows, where
    // pointers could dangle after a reallocation; the sort comes only once the map is no longer
    // needed.
    QHash<QString, qsizetype> index;
    for (const QVariant &entry : history) {
        const QUrl url(entryText(entry, "url"), QUrl::TolerantMode);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        const QString host = url.host().toLower();
        // Google's bare home page and its result pages are steps on the way to a site, so they are
        // not counted. Other pages on the host are: /search is skipped, /maps is not.
        if (host == google || host == wwwGoogle) {
            const QString path = url.path();
            if (((path.isEmpty() || path == QLatin1StringView("/")) && !url.hasQuery()) || path == QLatin1StringView("/search"))
                continue;
        }
        if (excludeShortcutHosts && shortcutHosts.contains(host))
            continue;
        auto at = index.constFind(host);
        if (at == index.cend()) {
            // The current size is the position the new element is about to take, so this has to
            // come before the append.
            at = index.insert(host, counts.size());
            counts.append({host, 0, entryText(entry, "url"), QString()});
        }
        Count &c = counts[*at];
        ++c.visits;
        const QString title = entryText(entry, "title").trimmed();
        if (c.title.isEmpty() && !title.isEmpty())
            c.title = title;
    }
    // A stable sort leaves hosts with equal counts in the order the history first named them.
    std::stable_sort(counts.begin(), counts.end(), [](const Count &a, const Count &b) { return a.visits > b.visits; });
    QList<MostVisitedSuggestion> out;
    for (const Count &c : std::as_const(counts)) {
        if (out.size() >= mostVisitedLimit)
            break;
        QString label = c.title;
        if (label.isEmpty())
            label = c.host.startsWith(QLatin1StringView("www.")) ? c.host.mid(4) : c.host;
        out.append({c.host, label, c.url.isEmpty() ? QStringLiteral("https://") + c.host + QLatin1Char('/') : c.url});
    }
    return out;
}

// Zero or less gives empty text; 9 shows as 9, and 10 or more as 9+.
QString badgeText(int count)
{
    if (count <= 0)
        return {};
    return count > 9 ? QStringLiteral("9+") : QString::number(count);
}

} // namespace SearchSuggestions

} // namespace corvane::navigation
