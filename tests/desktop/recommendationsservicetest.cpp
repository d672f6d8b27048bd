// The recommendations feed against loopback fakes of the chart feed, the song search and the
// fallback chart, in virtual time: the cache decision at start-up, the chart with its fallbacks,
// the mix of chart and searches, and one refresh at a time.
#include "desktop/libraryrecommendations.h"
#include "desktop/recommendationsservice.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/quiethttp.h"
#include "support/scriptedhttpserver.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

#include <memory>

using namespace corvane;
using namespace corvane::desktop;
using namespace Qt::StringLiterals;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

// A field left as {} is a null string, which goes out in the JSON as an empty string, not as an
// absent key.
struct Song {
    QString title;
    QString artist;
    QString art;
};

QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// Songs sit two levels down, under feed.results, and use the chart's own key names. An empty list
// gives a well-formed reply with no songs, which chartFallsBack uses as one of its cases.
ScriptedResponse chart(const QList<Song> &songs)
{
    QJsonArray results;
    for (const Song &s : songs)
        results.append(QJsonObject{{u"name"_s, s.title}, {u"artistName"_s, s.artist}, {u"artworkUrl100"_s, s.art}});
    return ScriptedResponse::ok(json({{u"feed"_s, QJsonObject{{u"results"_s, results}}}}), "application/json");
}

// Here results is at the top level and the title key is trackName, unlike in chart(). The art
// field of a Song is dropped, so searched songs come without artwork.
ScriptedResponse search(const QList<Song> &songs)
{
    QJsonArray results;
    for (const Song &s : songs)
        results.append(QJsonObject{{u"trackName"_s, s.title}, {u"artistName"_s, s.artist}});
    return ScriptedResponse::ok(json({{u"results"_s, results}}), "application/json");
}

QStringList titles(const QList<RecommendationItem> &items)
{
    QStringList out;
    for (const RecommendationItem &item : items)
        out.append(item.title);
    return out;
}

// The count is part of the path, so a reply served for 20 songs does not answer a request for 12.
// Plain refreshes in these tests ask for 20 and history refreshes for 12; serving the wrong one
// leaves the chart unanswered.
QByteArray chartPath(const char *region, int count)
{
    return "/rss/api/v1/" + QByteArray(region) + "/itunes-music/top-songs/" + QByteArray::number(count) + "/explicit.json";
}

} // namespace

// Lets a whole scripted reply be a test data column, as chartFallsBack_data needs. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(corvane::testsupport::ScriptedResponse)

class RecommendationsServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bootstrapDecidesFromTheCache_data();
    void bootstrapDecidesFromTheCache();
    void theFeedStartsWhenTheLibraryFirstAsks();
    void historyMixesChartAndSearches();
    void chartFallsBack_data();
    void chartFallsBack();
    void chartTransportFailureKeepsTheFeed();
    void oneRefreshAtATime();
    void regionAndArtwork_data();
    void regionAndArtwork();

private:
    // The service gets a bare pointer to m_prefs, so it must be gone before cleanup() resets the
    // store. Keeping the result in a local of the test function ensures that.
    std::unique_ptr<RecommendationsService> makeService(const QString &locale = u"en_US"_s);
    void waitIdle(RecommendationsService &service);

    // The service is not handed this clock as an argument, yet its time limits and cache age
    // follow it. It is therefore created first in init() and released last in cleanup().
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<platform::PrefsStore> m_prefs;
};

void RecommendationsServiceTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    // A fixed start makes cache ages exact. Time then moves only through advance(), so a test can
    // compare a stored timestamp with the now it read earlier.
    m_clock->setWallTime(QDateTime(QDate(2026, 3, 14), QTime(15, 9), Qt::UTC));
    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->listen());
    // The hosts object is a singleton that outlives a single test, while the server is new for
    // each one. All three base addresses must be set again here, or requests would go to a server
    // already destroyed.
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setBaseUrl(QString::fromLatin1(RecommendationsService::chartService), m_server->url("/rss"));
    hosts.setBaseUrl(QString::fromLatin1(RecommendationsService::searchService), m_server->url("/itunes"));
    hosts.setBaseUrl(QString::fromLatin1(RecommendationsService::deezerService), m_server->url("/deezer"));
    m_prefs = std::make_unique<platform::PrefsStore>();
}

void RecommendationsServiceTest::cleanup()
{
    // Released in the reverse order of init().
    m_prefs.reset();
    m_server.reset();
    m_clock.reset();
}

std::unique_ptr<RecommendationsService> RecommendationsServiceTest::makeService(const QString &locale)
{
    auto service = std::make_unique<RecommendationsService>(m_prefs.get(), testsupport::quietHttp());
    service->setLocaleName(locale);
    return service;
}

void RecommendationsServiceTest::waitIdle(RecommendationsService &service)
{
    // Runs the event loop until the refresh ends, and returns at once when none is running. On a
    // timeout the macro leaves this helper, not the calling test, whose later checks still run.
    QTRY_VERIFY(!service.refreshing());
}

void RecommendationsServiceTest::bootstrapDecidesFromTheCache_data()
{
    QTest::addColumn<QString>("cache");      // recs_feed_v1; empty: absent
    QTest::addColumn<int>("ageMinutes");     // of recs_fetched_at_v1; -1: absent
    QTest::addColumn<QStringList>("loaded"); // the feed once bootstrap has decided
    QTest::addColumn<bool>("refreshes");
    QTest::addColumn<QString>("warning");

    // Four entries, two survivors: Kept is trimmed, the number 5 is skipped as no object, the
    // blank title is dropped, and Also stays because a null artworkUrl counts as no artwork.
    const QString one = uR"([{"title":" Kept ","artist":" Band "},5,{"title":"  "},{"title":"Also","artworkUrl":null}])"_s;
    QTest::addRow("fresh cache with items: no request") << one << 60 << QStringList{u"Kept"_s, u"Also"_s} << false << QString();
    // 361 minutes, one past the limit. The old songs are still loaded, so the feed has something
    // to show while the refresh runs.
    QTest::addRow("cache older than six hours") << one << 6 * 60 + 1 << QStringList{u"Kept"_s, u"Also"_s} << true << QString();
    // Ten minutes is well within the age limit, but a cache without songs does not count as usable
    // and is refreshed anyway.
    QTest::addRow("fresh but empty cache") << u"[]"_s << 10 << QStringList{} << true << QString();
    QTest::addRow("first start") << QString() << -1 << QStringList{} << true << QString();
    QTest::addRow("not JSON: nothing more") << u"[{"_s << 10 << QStringList{} << false
                                            << u"RecommendationsService: bootstrap failed:"_s;
    // At 361 minutes the age alone would call for a refresh. None is expected, because the failed
    // read ends bootstrap before that decision; one bad entry also discards the whole cache.
    QTest::addRow("artwork that is no text: nothing more") << uR"([{"title":"A","artworkUrl":7}])"_s << 6 * 60 + 1 << QStringList{}
                                                           << false << u"RecommendationsService: bootstrap failed:"_s;
}

void RecommendationsServiceTest::bootstrapDecidesFromTheCache()
{
    QFETCH(QString, cache);
    QFETCH(int, ageMinutes);
    QFETCH(QStringList, loaded);
    QFETCH(bool, refreshes);
    QFETCH(QString, warning);

    m_server->serve(chartPath("us", 20), chart({{u"Chart one"_s, u"X"_s, {}}}));
    if (!cache.isEmpty())
        m_prefs->setString(QString::fromLatin1(RecommendationsService::feedKey), cache);
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    // With -1 the key stays unset, as on a first start. An age of 60 stores a time 3,600,000 ms
    // before now.
    if (ageMinutes >= 0)
        m_prefs->setInt(QString::fromLatin1(RecommendationsService::fetchedAtKey), now - qint64(ageMinutes) * 60000);
    auto service = makeService();
    // Must be set up before bootstrap() runs. It also makes the test fail if the warning never
    // comes, so the failing rows prove that the failure is reported.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^"_s + QRegularExpression::escape(warning)));
    QSignalSpy changed(service.get(), &RecommendationsService::feedChanged);
    // Bootstrap finishes once it has decided, not once the refresh is done. The next two checks
    // rely on this: they see the cached feed with the request still running, so they must come
    // before waitIdle().
    QCoro::waitFor(service->bootstrap());
    QCOMPARE(titles(service->feed()), loaded);
    QCOMPARE(service->refreshing(), refreshes);
    waitIdle(*service);
    QCOMPARE(m_server->requests().size(), refreshes ? 1 : 0);
    if (refreshes) {
        QCOMPARE(titles(service->feed()), QStringList{u"Chart one"_s});
        // The refresh stored the feed and restarted the cache's age.
        QCOMPARE(m_prefs->getInt(QString::fromLatin1(RecommendationsService::fetchedAtKey)), std::optional<qint64>(now));
        // Keys are in alphabetical order because QJsonObject sorts them. The chart sent an empty
        // artwork string, and the stored song has no artwork key at all.
        QCOMPARE(m_prefs->getString(QString::fromLatin1(RecommendationsService::feedKey)).value_or(QString()),
                 uR"([{"artist":"X","title":"Chart one"}])"_s);
        // The seed is artist, space, title.
        QCOMPARE(service->feedList().first().toMap().value(u"searchSeed"_s).toString(), u"X Chart one"_s);
    }
}

// The library's face of the service starts nothing by itself: the cached feed is read and a stale
// one refreshed only when a music screen first asks, and once.
void RecommendationsServiceTest::theFeedStartsWhenTheLibraryFirstAsks()
{
    m_server->serve(chartPath("us", 20), chart({{u"Chart one"_s, u"X"_s, {}}}));
    m_prefs->setString(QString::fromLatin1(RecommendationsService::feedKey), uR"([{"title":"Cached"}])"_s);
    // One millisecond past the age limit, so the cache is stale from the start and a refresh is
    // due as soon as something asks.
    m_prefs->setInt(QString::fromLatin1(RecommendationsService::fetchedAtKey),
                    m_clock->now().toMSecsSinceEpoch() - RecommendationsService::cacheMaxAgeMs - 1);
    auto service = makeService();
    LibraryRecommendations feed(*service);
    // Another full cache lifetime passes and pending events are handled, which would expose a
    // timer or queued call set up by either constructor.
    m_clock->advance(RecommendationsService::cacheMaxAgeMs);
    QCoreApplication::processEvents();
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(service->feed().isEmpty());

    // The first call already returns the cached song, and starts the refresh behind it. The
    // chart's song shows up in a later call.
    const QList<library::RecommendedSong> first = feed.songs();
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().title, u"Cached"_s);
    waitIdle(*service);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(feed.songs().first().title, u"Chart one"_s);
    // The call to songs() just above was a second ask; waiting again gives a wrongly started
    // second refresh the chance to show up in the request count.
    waitIdle(*service);
    QCOMPARE(m_server->requests().size(), 1);
}

void RecommendationsServiceTest::historyMixesChartAndSearches()
{
    // Chart [A, B]; the first search finds C, the second A again (other case) and D; the other
    // two searches fail, which costs them only their songs.
    m_server->serve(chartPath("us", 12), chart({{u"A"_s, u"Art"_s, {}}, {u"B"_s, u"Bee"_s, {}}}));
    // Picks the reply by the decoded search term, so the order in which the searches arrive does
    // not matter. Terms other than the two named get a 500.
    m_server->setHandler([](const testsupport::RecordedRequest &request) -> std::optional<ScriptedResponse> {
        const QString term = QUrlQuery(QString::fromLatin1(request.path.mid(request.path.indexOf('?') + 1)))
                                 .queryItemValue(u"term"_s, QUrl::FullyDecoded);
        if (term == u"first song"_s)
            return search({{u"C"_s, u"Sea"_s, {}}});
        if (term == u"third"_s)
            return search({{u"a"_s, u"ART"_s, {}}, {u"D"_s, u"Dee"_s, {}}});
        return ScriptedResponse::withStatus(500);
    });
    // Entries are trimmed, blanks dropped and repeats ignored whatever their case, so FIRST SONG
    // falls to the earlier first song. The list stops at four, which leaves out sixth and seventh.
    const QStringList history{u" first song "_s, u"FIRST SONG"_s, u"third"_s, u""_s, u"fourth"_s, u"fifth"_s, u"sixth"_s, u"seventh"_s};
    QCOMPARE(RecommendationsService::historyQueries(history), (QStringList{u"first song"_s, u"third"_s, u"fourth"_s, u"fifth"_s}));

    auto service = makeService();
    const QList<RecommendationItem> feed = QCoro::waitFor(service->refreshFromHistory(history));
    QStringList terms;
    for (const auto &request : m_server->requests("/itunes/search")) {
        const QUrlQuery q(QString::fromLatin1(request.path.mid(request.path.indexOf('?') + 1)));
        terms.append(q.queryItemValue(u"term"_s, QUrl::FullyDecoded));
        // Cuts off the first parameter and compares the rest literally, so term must come first
        // and the others must keep this order.
        QCOMPARE(q.toString(QUrl::FullyDecoded).section(u'&', 1), u"media=music&entity=song&limit=6"_s);
    }
    // Sorted because the arrival order of the searches is not part of what is checked.
    terms.sort();
    QCOMPARE(terms, (QStringList{u"fifth"_s, u"first song"_s, u"fourth"_s, u"third"_s}));
    QCOMPARE(m_server->requestCount(chartPath("us", 12)), 1);

    // Before the shuffle the passes give A, C, B, D; the feed holds exactly those, in an order
    // fixed by the minute.
    const auto item = [](const char *t, const char *a) { return RecommendationItem{QString::fromLatin1(t), QString::fromLatin1(a), {}}; };
    // Pass one takes A and C, then meets a by ART, a repeat of A. The repeat uses up that list's
    // turn: D waits for pass two and comes after B. Were the turn passed on to the next song, the
    // result would be A, C, D, B.
    QCOMPARE(titles(RecommendationsService::mergeInPasses({{item("A", "Art"), item("B", "Bee")}, {item("C", "Sea")}, {item("a", "ART"), item("D", "Dee")}})),
             (QStringList{u"A"_s, u"C"_s, u"B"_s, u"D"_s}));
    QStringList got = titles(feed);
    QCOMPARE(titles(service->feed()), got);
    got.sort();
    QCOMPARE(got, (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    // Seconds do not enter the seed: 15:09:59 and 15:09:00 give the same one, so refreshes within
    // a minute shuffle alike.
    QCOMPARE(RecommendationsService::shuffleSeed(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 59))),
             RecommendationsService::shuffleSeed(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 0))));
    QVERIFY(m_prefs->getString(QString::fromLatin1(RecommendationsService::feedKey)).value_or(QString()).contains(u"\"D\""_s));

    // Within 30 minutes an unforced refresh asks nothing; a forced one asks again, and an empty
    // history asks the chart alone.
    const qsizetype asked = m_server->requests().size();
    // One minute short of the window, counted from the refresh above, as the clock has not moved
    // since.
    m_clock->advance(29 * 60000);
    QCoro::waitFor(service->refreshFromHistory(history));
    QCOMPARE(m_server->requests().size(), asked);
    QCoro::waitFor(service->refreshFromHistory({}, true));
    QCOMPARE(m_server->requests().size(), asked + 1);
    // The two songs are A and B, which are served on the 12-song path alone. A history refresh
    // thus asks for 12 even when the history is empty.
    QCOMPARE(titles(service->feed()).size(), 2);
}

void RecommendationsServiceTest::chartFallsBack_data()
{
    // Every row is a reply that arrives but yields no songs. That leads on to the next source,
    // unlike the unanswered request in chartTransportFailureKeepsTheFeed, which ends the refresh.
    QTest::addColumn<ScriptedResponse>("chartReply");
    QTest::addRow("empty results") << chart({});
    QTest::addRow("results not a list") << ScriptedResponse::ok(R"({"feed":{"results":{}}})", "application/json");
    QTest::addRow("not JSON") << ScriptedResponse::ok("<html>", "text/html");
    auto huge = ScriptedResponse::ok(QByteArray(64 * 1024, ' '), "application/json");
    // The 64 KiB block is repeated up to 64 MiB, so the test need not build a body of that size
    // itself.
    huge.repeatBodyTo = 64LL * 1024 * 1024;
    QTest::addRow("a body past the cap") << huge;
}

void RecommendationsServiceTest::chartFallsBack()
{
    QFETCH(ScriptedResponse, chartReply);
    // The region's chart is missing, so "us" is asked next; with nothing there the fallback chart
    // serves. Its artwork is the first cover present; a track without an album has none.
    m_server->serve(chartPath("gb", 20), ScriptedResponse::withStatus(404));
    m_server->serve(chartPath("us", 20), chartReply);
    // Deep is trimmed and has one cover; Bare has an artist that is no object, which gives an
    // empty artist but keeps the song; the empty title is dropped; Best has two covers, and
    // cover_big wins over cover_medium.
    const QJsonArray data{
        QJsonObject{{u"title"_s, u" Deep "_s}, {u"artist"_s, QJsonObject{{u"name"_s, u"Diver"_s}}}, {u"album"_s, QJsonObject{{u"cover_medium"_s, u"https://img/m.jpg"_s}}}},
        QJsonObject{{u"title"_s, u"Bare"_s}, {u"artist"_s, u"not an object"_s}},
        QJsonObject{{u"title"_s, u""_s}},
        QJsonObject{{u"title"_s, u"Best"_s},
                    {u"album"_s, QJsonObject{{u"cover_big"_s, u"https://img/b.jpg"_s}, {u"cover_medium"_s, u"https://img/m2.jpg"_s}}}},
    };
    // Served without a query, yet it answers the request that carries limit=20, while the recorded
    // path keeps the query.
    m_server->serve("/deezer/chart/0/tracks", ScriptedResponse::ok(json({{u"data"_s, data}}), "application/json"));
    auto service = makeService(u"en-GB"_s);
    const QList<RecommendationItem> feed = QCoro::waitFor(service->refresh());
    QCOMPARE(titles(feed), (QStringList{u"Deep"_s, u"Bare"_s, u"Best"_s}));
    QCOMPARE(feed.at(0).artist, u"Diver"_s);
    QCOMPARE(feed.at(0).artworkUrl, std::optional<QString>(u"https://img/m.jpg"_s));
    QCOMPARE(feed.at(1).artist, QString());
    QVERIFY(!feed.at(1).artworkUrl);
    QCOMPARE(feed.at(2).artworkUrl, std::optional<QString>(u"https://img/b.jpg"_s));
    QList<QByteArray> paths;
    for (const auto &request : m_server->requests())
        paths.append(request.path);
    // Compares the complete list in order, so it also proves that no source is asked twice and
    // none is skipped.
    QCOMPARE(paths, (QList<QByteArray>{chartPath("gb", 20), chartPath("us", 20), "/deezer/chart/0/tracks?limit=20"}));
    QCOMPARE(m_server->requests().first().header("Accept"), QByteArray("application/json"));
}

void RecommendationsServiceTest::chartTransportFailureKeepsTheFeed()
{
    m_prefs->setString(QString::fromLatin1(RecommendationsService::feedKey), uR"([{"title":"Old"}])"_s);
    // A cache of age zero lets bootstrap load Old without a request, so the request counts below
    // start from nothing.
    m_prefs->setInt(QString::fromLatin1(RecommendationsService::fetchedAtKey), m_clock->now().toMSecsSinceEpoch());
    auto service = makeService();
    QCoro::waitFor(service->bootstrap());
    // The chart never answers: its 12 s run out, which ends the refresh without the fallback.
    auto silent = chart({{u"Late"_s, {}, {}}});
    // The delay must exceed the 12 s limit, so that the limit ends the request and not a late
    // reply.
    silent.headerDelayMs = 60000;
    m_server->serve(chartPath("us", 20), silent);
    // The second half of the test is a history refresh, which asks for 12 songs.
    m_server->serve(chartPath("us", 12), silent);
    m_server->serve("/deezer/chart/0/tracks", ScriptedResponse::withStatus(500));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^RecommendationsService: refresh failed:"_s));
    QCoro::Task<QList<RecommendationItem>> running = service->refresh();
    // The request has to reach the server before time moves; otherwise the advance below could
    // pass before the limit is running.
    QTRY_COMPARE(m_server->requests().size(), 1);
    // One millisecond short of 12 s, so the refresh must still be waiting.
    m_clock->advance(11999);
    QVERIFY(service->refreshing());
    // Each poll moves the clock 10 ms and then checks; the first one reaches 12,009 ms. The inner
    // parentheses keep the comma from splitting the macro's argument.
    QTRY_VERIFY((m_clock->advance(10), !service->refreshing()));
    QCOMPARE(titles(QCoro::waitFor(std::move(running))), QStringList{u"Old"_s});
    // The fallback was served with a 500 above; this count shows it was not even asked.
    QCOMPARE(m_server->requestCount("/deezer/chart/0/tracks"), 0);

    // A failed chart in a history refresh leaves the feed too; the searches still ran.
    m_server->serve("/itunes/search", search({{u"Found"_s, {}, {}}}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^RecommendationsService: refreshFromHistory failed:"_s));
    QCoro::Task<QList<RecommendationItem>> history = service->refreshFromHistory({u"q"_s}, true);
    QTRY_COMPARE(m_server->requestCount("/itunes/search"), 1);
    // Steps of a second pass the 12 s limit after about a dozen polls. Found is not put into the
    // feed, because without the chart nothing is mixed.
    QTRY_VERIFY((m_clock->advance(1000), !service->refreshing()));
    QCOMPARE(titles(QCoro::waitFor(std::move(history))), QStringList{u"Old"_s});
}

void RecommendationsServiceTest::oneRefreshAtATime()
{
    m_server->serve(chartPath("us", 20), chart({{u"One"_s, {}, {}}, {u"Two"_s, {}, {}}}));
    auto service = makeService();
    // The three calls are made with no turn of the event loop between them, so the first is still
    // running when the others arrive.
    QCoro::Task<QList<RecommendationItem>> first = service->refresh();
    QCoro::Task<QList<RecommendationItem>> second = service->refresh();
    // A history refresh that arrives meanwhile takes what the running one leaves.
    QCoro::Task<QList<RecommendationItem>> third = service->refreshFromHistory({u"q"_s}, true);
    const QStringList expected{u"One"_s, u"Two"_s};
    QCOMPARE(titles(QCoro::waitFor(std::move(first))), expected);
    QCOMPARE(titles(QCoro::waitFor(std::move(second))), expected);
    QCOMPARE(titles(QCoro::waitFor(std::move(third))), expected);
    QCOMPARE(m_server->requests().size(), 1);
}

void RecommendationsServiceTest::regionAndArtwork_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("art");
    QTest::addColumn<QString>("large");
    QTest::addRow("language and region") << u"en_GB"_s << u"gb"_s << u"https://a/x/100x100bb.jpg"_s << u"https://a/x/400x400bb.jpg"_s;
    // The part after the language is Hant, which is no region, and the TW behind it is not used,
    // so the region falls back to us. The artwork shows that a size other than 100x100 is enlarged
    // too, keeping its png extension.
    QTest::addRow("a script part") << u"zh_Hant_TW"_s << u"us"_s << u"https://a/x/60x60bb.png"_s << u"https://a/x/400x400bb.png"_s;
    // The region is lowered to br. The size is followed by cc instead of bb, so the address stays
    // as it is.
    QTest::addRow("dash form") << u"pt-BR"_s << u"br"_s << u"https://a/100x100cc.jpg"_s << u"https://a/100x100cc.jpg"_s;
    // Without a region part the result is us. The address ends right after bb, with no extension,
    // and is left alone.
    QTest::addRow("language alone") << u"de"_s << u"us"_s << u"https://a/100x100bb"_s << u"https://a/100x100bb"_s;
}

void RecommendationsServiceTest::regionAndArtwork()
{
    QFETCH(QString, locale);
    QFETCH(QString, region);
    QFETCH(QString, art);
    QFETCH(QString, large);
    QCOMPARE(RecommendationsService::deviceRegion(locale), region);
    // Only the expected region's chart is served. The spaces around the address check that it is
    // trimmed before the size is replaced. The temporary behind constData() lives long enough,
    // since chartPath() copies the text within this statement.
    m_server->serve(chartPath(region.toLatin1().constData(), 20), chart({{u"Song"_s, u"Singer"_s, u" "_s + art + u' '}}));
    auto service = makeService(locale);
    const QList<RecommendationItem> feed = QCoro::waitFor(service->refresh());
    QCOMPARE(feed.size(), 1);
    QCOMPARE(feed.first().artworkUrl, std::optional<QString>(large));
}

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the test class is declared in this source file.
QTEST_GUILESS_MAIN(RecommendationsServiceTest)
#include "recommendationsservicetest.moc"
