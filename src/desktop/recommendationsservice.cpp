/*
 * Keeps a list of recommended songs, fills it from public music charts and searches, and stores it
 * between runs. bootstrap() shows the stored list first and starts a refresh when it is old or
 * empty. refresh() asks the iTunes chart and falls back to Deezer, while refreshFromHistory()
 * mixes the chart with searches for the user's past queries. Both refreshes share one in-flight
 * flag, so a second caller waits for the running one and gets its outcome. New lists go through
 * setFeed(), which stores and announces them; a failed or empty fetch leaves the current list in
 * place.
 */
#include "desktop/recommendationsservice.h"

#include "audio/lookuptext.h"
#include "desktop/jsontext.h"
#include "desktop/logging.h"
#include "desktop/tasks.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <random>
#include <vector>

namespace corvane::desktop {

using namespace Qt::StringLiterals;

namespace {

constexpr int kChartTimeoutMs = 12000;
constexpr int kSearchTimeoutMs = 10000;
// Upper limit of a merged feed; mergeInPasses() returns as soon as it is reached.
constexpr int kMaxMerged = 20;
// Each accepted history query costs one search request, so this also limits how many searches run
// side by side.
constexpr int kMaxQueries = 4;

const platform::HttpHeaders &jsonHeaders()
{
    static const platform::HttpHeaders headers{{"Accept", "application/json"}};
    return headers;
}

QString trimmedText(const QJsonValue &value) { return jsonValueText(value).trimmed(); }

// An empty address becomes no value at all, so toJson() leaves the key out.
std::optional<QString> artwork(const QString &url)
{
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

QString describe(const platform::HttpError &error)
{
    return error.message.isEmpty() ? u"the request failed"_s : error.message;
}

// The body as a JSON object when the answer is a 200 that holds one.
QCoro::Task<std::optional<QJsonObject>> jsonObjectOf(platform::HttpResponse response)
{
    // Another status counts as no object. The chart fetch turns that into an empty list instead of
    // an error, which lets the fallback to another chart run.
    if (response.status != 200)
        co_return std::nullopt;
    const std::optional<QJsonDocument> document = co_await audio::lookup::decodeJson(std::move(response.body));
    if (!document || !document->isObject())
        co_return std::nullopt;
    co_return document->object();
}

// The songs of an iTunes list: the title from titleKey, the artwork asked for at 400x400.
QList<RecommendationItem> itunesItems(const QJsonArray &results, const QString &titleKey)
{
    // Entries that are not objects or have no title are dropped one by one, so a single odd entry
    // doesn't cost the rest of the list.
    QList<RecommendationItem> items;
    for (const QJsonValue &element : results) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const QString title = trimmedText(entry.value(titleKey));
        if (title.isEmpty())
            continue;
        items.append({title, trimmedText(entry.value(u"artistName"_s)),
                      artwork(RecommendationsService::largeArtwork(trimmedText(entry.value(u"artworkUrl100"_s))))});
    }
    return items;
}

} // namespace

// Artist "Band" and title "Song" give "Band Song"; without an artist the title stands alone, with
// no leading space.
QString RecommendationItem::searchSeed() const { return artist.isEmpty() ? title : artist + u' ' + title; }

QJsonObject RecommendationItem::toJson() const
{
    QJsonObject object{{u"title"_s, title}, {u"artist"_s, artist}};
    if (artworkUrl)
        object.insert(u"artworkUrl"_s, *artworkUrl);
    return object;
}

QVariantMap RecommendationItem::toVariant() const
{
    // The seed is derived and added just for the interface. The stored form is toJson(), without
    // it.
    QVariantMap map = toJson().toVariantMap();
    map.insert(u"searchSeed"_s, searchSeed());
    return map;
}

// There are three outcomes: an error when artworkUrl is present but neither text nor null, such as
// a number; an empty optional when the title is blank; otherwise the item. bootstrap() gives up on
// the first and skips the second.
platform::Result<std::optional<RecommendationItem>> RecommendationItem::fromJson(const QJsonObject &object)
{
    const QJsonValue art = object.value(u"artworkUrl"_s);
    if (!art.isUndefined() && !art.isNull() && !art.isString())
        return platform::Error{platform::Error::Code::Corrupt, u"artworkUrl is not text"_s};
    RecommendationItem item{trimmedText(object.value(u"title"_s)), trimmedText(object.value(u"artist"_s)), std::nullopt};
    if (art.isString())
        item.artworkUrl = art.toString();
    if (item.title.isEmpty())
        return std::optional<RecommendationItem>();
    return std::optional<RecommendationItem>(std::move(item));
}

// Registers the default base addresses that the fetch methods look up by service name. The locale
// is read once here, so the chart region stays the same for the life of the object.
RecommendationsService::RecommendationsService(platform::PrefsStore *prefs, platform::HttpClient &http, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_http(http)
    , m_localeName(QLocale::system().name())
{
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(QString::fromLatin1(chartService), QUrl(u"https://rss.itunes.apple.com"_s));
    hosts.setDefault(QString::fromLatin1(searchService), QUrl(u"https://itunes.apple.com"_s));
    hosts.setDefault(QString::fromLatin1(deezerService), QUrl(u"https://api.deezer.com"_s));
}

// A null store given to the constructor means the shared instance.
platform::PrefsStore &RecommendationsService::prefs() const { return m_prefs ? *m_prefs : platform::PrefsStore::instance(); }
platform::HttpClient &RecommendationsService::http() const { return m_http; }
qint64 RecommendationsService::nowMs() const { return platform::Clock::instance().now().toMSecsSinceEpoch(); }

QVariantList RecommendationsService::feedList() const
{
    QVariantList out;
    out.reserve(m_feed.size());
    for (const RecommendationItem &item : m_feed)
        out.append(item.toVariant());
    return out;
}

// "en_GB" splits into "en" and "GB" and gives "gb". A name whose second part is missing or not two
// characters long, such as "C", gives "us".
QString RecommendationsService::deviceRegion(const QString &localeName)
{
    static const QRegularExpression separators(u"[_-]"_s);
    const QStringList parts = localeName.split(separators);
    if (parts.size() >= 2 && parts.at(1).size() == 2)
        return parts.at(1).toLower();
    return u"us"_s;
}

// Keeps the order and the first spelling, and skips blanks and repeats that differ only in case: "
// jazz ", "Jazz", "", "rock" gives "jazz", "rock". Skipped entries don't count towards the limit.
QStringList RecommendationsService::historyQueries(const QStringList &queries)
{
    QStringList taken;
    for (const QString &query : queries) {
        if (taken.size() == kMaxQueries)
            break;
        const QString text = query.trimmed();
        if (text.isEmpty() || taken.contains(text, Qt::CaseInsensitive))
            continue;
        taken.append(text);
    }
    return taken;
}

// Takes the first item of each list, then the second of each, and so on, so no single list fills
// the feed. Lists A B, C and A D give A, C, B, D: the second A is a duplicate, and the one-item
// list is passed over in the second round.
QList<RecommendationItem> RecommendationsService::mergeInPasses(const QList<QList<RecommendationItem>> &lists)
{
    QList<RecommendationItem> merged;
    QSet<QString> keys;
    for (qsizetype pass = 0;; ++pass) {
        bool tookAny = false;
        for (const QList<RecommendationItem> &list : lists) {
            if (pass >= list.size())
                continue;
            const RecommendationItem &item = list.at(pass);
            // Lower case on both parts makes the same song match across lists that write it
            // differently.
            const QString key = item.title.toLower() + u'|' + item.artist.toLower();
            if (keys.contains(key))
                continue;
            keys.insert(key);
            merged.append(item);
            tookAny = true;
            if (merged.size() == kMaxMerged)
                return merged;
        }
        // The loop has no bound of its own; a pass that adds nothing ends it. Empty input
        // therefore returns an empty list after the first pass.
        if (!tookAny)
            return merged;
    }
}

// Built from the local date, hour and minute, so the seed is constant within a minute and equal
// lists shuffled in that minute get the same order. At 14:30 the time part is 14 * 60 + 30 = 870.
quint32 RecommendationsService::shuffleSeed(const QDateTime &localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return quint32(d.year() * 366 + d.month() * 31 + d.day() + t.hour() * 60 + t.minute());
}

// Rewrites the size part of the address: "/100x100bb.jpg" becomes "/400x400bb.jpg". An address
// without such a part comes back unchanged.
QString RecommendationsService::largeArtwork(const QString &url)
{
    static const QRegularExpression size(u"/[0-9]+x[0-9]+bb\\."_s);
    return QString(url).replace(size, u"/400x400bb."_s);
}

// The order matters: persistCache() reads m_feed, and listeners of the signal find the new list
// both in memory and in the store.
void RecommendationsService::setFeed(QList<RecommendationItem> items)
{
    m_feed = std::move(items);
    persistCache();
    emit feedChanged();
}

void RecommendationsService::persistCache()
{
    QJsonArray array;
    for (const RecommendationItem &item : std::as_const(m_feed))
        array.append(item.toJson());
    // The store takes both at once in memory and writes them to disk in order.
    prefs().setString(QString::fromLatin1(feedKey), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    // The time is stamped for both kinds of refresh, so a history refresh also postpones the age
    // limit that bootstrap() checks.
    prefs().setInt(QString::fromLatin1(fetchedAtKey), nowMs());
}

QCoro::Task<> RecommendationsService::bootstrap()
{
    // Logs why the stored state can't be used. The callers return right after it.
    auto fail = [](const QString &why) { qCWarning(lcDesktop).noquote() << "RecommendationsService: bootstrap failed:" << why; };
    const QString feed = QString::fromLatin1(feedKey);
    const QString fetched = QString::fromLatin1(fetchedAtKey);
    if (prefs().contains(feed)) {
        const std::optional<QString> text = prefs().getString(feed);
        if (!text) {
            fail(feed + u" is not text"_s);
            co_return;
        }
        // Empty text is taken as no stored feed: nothing is parsed, and the empty list then leads
        // to a refresh at the end.
        if (!text->isEmpty()) {
            QString error;
            const std::optional<QJsonValue> value = parseJsonValue(*text, &error);
            if (!value) {
                fail(error);
                co_return;
            }
            if (value->isArray()) {
                // Items are gathered in a local list first, so an entry that fails to decode
                // leaves m_feed as it was instead of half filled.
                QList<RecommendationItem> items;
                for (const QJsonValue &element : value->toArray()) {
                    if (!element.isObject())
                        continue;
                    const auto item = RecommendationItem::fromJson(element.toObject());
                    if (!item.ok()) {
                        fail(item.error().message);
                        co_return;
                    }
                    if (item.value())
                        items.append(*item.value());
                }
                m_feed = std::move(items);
                emit feedChanged();
            }
        }
    }
    // Without a stored time the feed counts as fetched at the epoch, which makes it far too old.
    qint64 fetchedAt = 0;
    if (prefs().contains(fetched)) {
        const std::optional<qint64> stored = prefs().getInt(fetched);
        if (!stored) {
            fail(fetched + u" is not a number"_s);
            co_return;
        }
        fetchedAt = *stored;
    }
    // The stored list has already been announced, so it can be shown while this runs. The refresh
    // is detached, and bootstrap() finishes without waiting for the network.
    if (nowMs() - fetchedAt > cacheMaxAgeMs || m_feed.isEmpty())
        detach([](RecommendationsService *self) -> QCoro::Task<> { co_await self->refresh(); }(this), "the recommendations refresh");
}

// Callers test m_inFlight and then call this with no wait in between, so on one thread two
// refreshes can't both pass the test.
void RecommendationsService::beginRefresh()
{
    m_inFlight = true;
    emit refreshingChanged();
}

void RecommendationsService::endRefresh()
{
    // The flag must drop before refreshEnded is emitted, because waiters test it again when they
    // wake and would otherwise go back to waiting.
    m_inFlight = false;
    emit refreshingChanged();
    emit refreshEnded();
}

QCoro::Task<> RecommendationsService::waitForRefresh()
{
    // A loop and not a single wait, since another refresh may have begun by the time this
    // coroutine resumes. With nothing running it returns at once.
    while (m_inFlight)
        co_await qCoro(this, &RecommendationsService::refreshEnded);
}

QCoro::Task<QList<RecommendationItem>> RecommendationsService::refresh()
{
    // Joins the running refresh, of whichever kind, instead of sending the same requests again.
    // The result is then the feed as that run left it.
    if (m_inFlight) {
        co_await waitForRefresh();
        const QList<RecommendationItem> now = m_feed;
        co_return now;
    }
    beginRefresh();
    try {
        const ItemsResult top = co_await fetchItunesTop(20);
        // An error keeps the current feed and does not try Deezer. Only a chart that answered
        // without songs leads to the fallback, and an empty fallback keeps the current feed too.
        if (!top.ok()) {
            qCWarning(lcDesktop).noquote() << "RecommendationsService: refresh failed:" << top.error();
        } else if (!top.value().isEmpty()) {
            setFeed(top.value());
        } else {
            QList<RecommendationItem> deezer = co_await fetchDeezerTop();
            if (!deezer.isEmpty())
                setFeed(std::move(deezer));
        }
    } catch (const std::exception &e) {
        qCWarning(lcDesktop).noquote() << "RecommendationsService: refresh failed:" << e.what();
    }
    endRefresh();
    const QList<RecommendationItem> now = m_feed;
    co_return now;
}

QCoro::Task<QList<RecommendationItem>> RecommendationsService::refreshFromHistory(QStringList queries, bool force)
{
    // Calls that follow a successful history refresh too closely get the present feed. An empty
    // feed or force gets past this, but force does not get past a refresh already running.
    if (!force && nowMs() - m_lastHistoryRefreshMs < historySpacingMs && !m_feed.isEmpty()) {
        const QList<RecommendationItem> now = m_feed;
        co_return now;
    }
    const QStringList taken = historyQueries(queries);
    if (m_inFlight) {
        co_await waitForRefresh();
        const QList<RecommendationItem> now = m_feed;
        co_return now;
    }
    beginRefresh();
    try {
        // The chart and every search are under way together; the merge waits for all of them.
        QCoro::Task<ItemsResult> chart = fetchItunesTop(12);
        // A QCoro::Task starts when it is created and runs to its first suspension, so filling
        // this vector already sends the requests. Awaiting them in turn below just collects the
        // answers, in query order.
        std::vector<QCoro::Task<QList<RecommendationItem>>> searches;
        searches.reserve(size_t(taken.size()));
        for (const QString &query : taken)
            searches.push_back(fetchItunesQuery(query));
        const ItemsResult top = co_await std::move(chart);
        QList<QList<RecommendationItem>> lists;
        // The searches are awaited before the chart's outcome is looked at, so with a failed chart
        // too they are finished before endRefresh().
        for (auto &search : searches)
            lists.append(co_await std::move(search));
        if (!top.ok()) {
            qCWarning(lcDesktop).noquote() << "RecommendationsService: refreshFromHistory failed:" << top.error();
        } else {
            // The chart goes first, so it leads each pass and its copy of a duplicate is the one
            // kept. With four searches there are five lists, and without duplicates four passes of
            // five fill the limit of 20.
            lists.prepend(top.value());
            QList<RecommendationItem> merged = mergeInPasses(lists);
            if (!merged.isEmpty()) {
                std::mt19937 generator(shuffleSeed(platform::Clock::instance().now().toLocalTime()));
                std::shuffle(merged.begin(), merged.end(), generator);
                // Set only when there is a new feed, so a failed or empty attempt doesn't hold
                // back the next one.
                m_lastHistoryRefreshMs = nowMs();
                setFeed(std::move(merged));
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcDesktop).noquote() << "RecommendationsService: refreshFromHistory failed:" << e.what();
    }
    endRefresh();
    const QList<RecommendationItem> now = m_feed;
    co_return now;
}

void RecommendationsService::requestRefresh()
{
    detach([](RecommendationsService *self) -> QCoro::Task<> { co_await self->refresh(); }(this), "the recommendations refresh");
}

// For callers that can't await. The queries are passed by value into the coroutine, which may
// still need them after this call has returned.
void RecommendationsService::requestRefreshFromHistory(const QStringList &queries, bool force)
{
    detach([](RecommendationsService *self, QStringList queries, bool force) -> QCoro::Task<> {
        co_await self->refreshFromHistory(std::move(queries), force);
    }(this, queries, force),
           "the recommendations refresh");
}

// Asks for the chart of the user's region, then the US one if that answer was valid but had no
// songs. An error is returned as it is, and a user in the US is not asked for twice.
QCoro::Task<RecommendationsService::ItemsResult> RecommendationsService::fetchItunesTop(int count)
{
    const QString region = deviceRegion(m_localeName);
    ItemsResult chart = co_await fetchItunesChart(region, count);
    if (!chart.ok() || !chart.value().isEmpty() || region == u"us")
        co_return chart;
    ItemsResult us = co_await fetchItunesChart(u"us"_s, count);
    co_return us;
}

// Tells two cases apart for its callers: an error text for a failed transfer, and an empty list
// for an answer that holds no usable chart. Only the second leads to the fallbacks.
QCoro::Task<RecommendationsService::ItemsResult> RecommendationsService::fetchItunesChart(QString region, int count)
{
    // Region "gb" and count 20 give the path /api/v1/gb/itunes-music/top-songs/20/explicit.json.
    const QUrl url = platform::ServiceHosts::instance().url(
        QString::fromLatin1(chartService), u"/api/v1/"_s + region + u"/itunes-music/top-songs/"_s + QString::number(count) + u"/explicit.json"_s);
    const platform::HttpResult reply = co_await audio::lookup::getWithin(http(), url, jsonHeaders(), kChartTimeoutMs, this);
    QList<RecommendationItem> items;
    if (!reply.ok()) {
        // A reply past the size cap (or an address that cannot be asked) is unreadable, not a
        // failed transfer.
        if (reply.error().code != platform::HttpError::Code::InvalidRequest)
            co_return ItemsResult(describe(reply.error()));
        co_return ItemsResult(items);
    }
    const std::optional<QJsonObject> body = co_await jsonObjectOf(reply.value());
    // A missing body or feed becomes a null value, whose toObject() is an empty object, so the
    // lookup of results needs no checks of its own before the test below.
    const QJsonValue feed = body ? body->value(u"feed"_s) : QJsonValue();
    const QJsonValue results = feed.toObject().value(u"results"_s);
    if (!feed.isObject() || !results.isArray())
        co_return ItemsResult(items);
    co_return ItemsResult(itunesItems(results.toArray(), u"name"_s));
}

// The last source to be tried, so its failures are logged here and come back as an empty list,
// which refresh() takes as no change.
QCoro::Task<QList<RecommendationItem>> RecommendationsService::fetchDeezerTop()
{
    QUrl url = platform::ServiceHosts::instance().url(QString::fromLatin1(deezerService), u"/chart/0/tracks"_s);
    url.setQuery(audio::lookup::formQuery({{u"limit"_s, u"20"_s}}), QUrl::StrictMode);
    const platform::HttpResult reply = co_await audio::lookup::getWithin(http(), url, jsonHeaders(), kChartTimeoutMs, this);
    QList<RecommendationItem> items;
    if (!reply.ok()) {
        qCWarning(lcDesktop).noquote() << "RecommendationsService: Deezer fallback failed:" << describe(reply.error());
        co_return items;
    }
    const std::optional<QJsonObject> body = co_await jsonObjectOf(reply.value());
    const QJsonValue data = body ? body->value(u"data"_s) : QJsonValue();
    if (!data.isArray())
        co_return items;
    for (const QJsonValue &element : data.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject track = element.toObject();
        const QString title = trimmedText(track.value(u"title"_s));
        if (title.isEmpty())
            continue;
        const QJsonValue artist = track.value(u"artist"_s);
        const QJsonValue album = track.value(u"album"_s);
        QString cover;
        if (album.isObject()) {
            // The keys are in order of preference, and the first one that is present and not null
            // decides, even if its text turns out blank; the item then has no artwork.
            for (const QString &key : {u"cover_xl"_s, u"cover_big"_s, u"cover_medium"_s}) {
                const QJsonValue value = album.toObject().value(key);
                if (!value.isUndefined() && !value.isNull()) {
                    cover = trimmedText(value);
                    break;
                }
            }
        }
        // A track whose artist is not an object is kept with an empty artist, and its search seed
        // is then just the title.
        items.append({title, artist.isObject() ? trimmedText(artist.toObject().value(u"name"_s)) : QString(), artwork(cover)});
    }
    co_return items;
}

// Takes the query by value because the coroutine uses it again after the wait, in the log. A
// failure gives an empty list, so one bad search doesn't spoil the merge with the others.
QCoro::Task<QList<RecommendationItem>> RecommendationsService::fetchItunesQuery(QString query)
{
    QUrl url = platform::ServiceHosts::instance().url(QString::fromLatin1(searchService), u"/search"_s);
    // Strict mode takes the string as already encoded, so it relies on formQuery() to escape what
    // the user typed.
    url.setQuery(audio::lookup::formQuery({{u"term"_s, query}, {u"media"_s, u"music"_s}, {u"entity"_s, u"song"_s}, {u"limit"_s, u"6"_s}}),
                 QUrl::StrictMode);
    const platform::HttpResult reply = co_await audio::lookup::getWithin(http(), url, jsonHeaders(), kSearchTimeoutMs, this);
    QList<RecommendationItem> items;
    if (!reply.ok()) {
        qCWarning(lcDesktop).noquote() << u"RecommendationsService: _fetchItunesQuery \""_s + query + u"\" failed:"_s
                                       << describe(reply.error());
        co_return items;
    }
    const std::optional<QJsonObject> body = co_await jsonObjectOf(reply.value());
    const QJsonValue results = body ? body->value(u"results"_s) : QJsonValue();
    if (!results.isArray())
        co_return items;
    // Search results carry the title under trackName, whereas the chart uses name; the rest of the
    // entry is read alike.
    co_return itunesItems(results.toArray(), u"trackName"_s);
}

} // namespace corvane::desktop
