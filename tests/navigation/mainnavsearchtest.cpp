/*
 * Drives the start screen's search field end to end: real HTTP requests go to a scripted loopback
 * server, while clocks, clipboard and neighbouring screens are fakes or callbacks that record what
 * they are given. A test fills a Fixture's store, calls startNav, sets text on the field, advances
 * a FakeClock past the typing pause and then waits for rows, requests or signals. The server, the
 * global preference store and the two recorder lists are shared by all tests, so init resets them
 * and cleanup removes the installed callbacks. The later tests cover custom engines, engine icons,
 * history and bookmark changes and day headings.
 */
#include "../settingsui/settingsfakes.h"
#include "browser/browsinglibrary.h"
#include "i18n/applocale.h"
#include "navigation/shortcutservice.h"
#include "navigation/browsersession.h"
#include "navigation/customenginestore.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/searchsuggestions.h"
#include "navigation/tabmanagementservice.h"
#include "platform/clipboard.h"
#include "platform/httpclient.h"
#include "platform/lifecycle.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"
#include "support/mainnavneighbours.h"
#include "support/heldreads.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <ctime>

using namespace corvane;
using navigation::MainNavControllerState;
using navigation::MainNavNeighbours;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

// The start screen's search against a loopback suggestion service, its submissions, the engines
// and the library sheets' changes.
class MainNavSearchTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase once and init and cleanup around each test function, or around
    // each row where a function of the same name ending in _data supplies rows. The slots must
    // stay private slots to be found, and these three names are reserved by the framework.
    void initTestCase();
    void init();
    void cleanup();
    void webSuggestionsPerEngine_data();
    void webSuggestionsPerEngine();
    void staleReplyIsDropped();
    void replyIsReadOffTheCallersThread();
    void typingRestsBeforeAsking_data();
    void typingRestsBeforeAsking();
    void oversizedReplyIsCut_data();
    void oversizedReplyIsCut();
    void focusShowsRecentRowsInTheTopLayout();
    void submitGoesWhereTheTextSays();
    void typedLinkIsOfferedOnceQuiet_data();
    void typedLinkIsOfferedOnceQuiet();
    void voiceSearchSubmitsWhatItHeard();
    void customEngines();
    void builtInEngineIconsAreBundled();
    void libraryChangesGoThroughTheLibrary();
    void dayLabelsWithAFixedClock();

private:
    // Everything a controller needs, fresh for each test. Member order matters: the store comes
    // first because the services below are built on it, and nav comes last because it holds
    // pointers to nearly all the others. Destruction runs in reverse, so nav goes before what it
    // points to.
    struct Fixture {
        platform::PrefsStore store;
        navigation::TabManagementService tabs{&store, testsupport::makeScratchDir(QStringLiteral("mainnavsearch"))};
        navigation::BrowserSession session{&tabs};
        browser::BrowsingLibrary library{store};
        platform::FakeLifecycle lifecycle;
        // The client the field's web suggestions go out through.
        platform::HttpClient http;
        platform::FakeClipboard clipboard;
        navigation::CustomEngineStore engines{&store};
        navigation::ShortcutService shortcuts{&store};
        MainNavControllerState nav{&store, &tabs, &session, &lifecycle, &http, &clipboard, &engines, &shortcuts};
    };
    // Installs the recording callbacks and starts the controller. The tests that need a history
    // write it to f.store before this call.
    void startNav(Fixture &f);

    // The process-wide store, separate from the store in a Fixture. It lives as long as the test
    // object, so the chosen engine outlasts a single test unless init sets it back.
    platform::PrefsStore m_global;
    ScriptedHttpServer m_server;
    // Addresses handed to the quick-download screen, in order, for the current test or data row.
    QStringList m_mediaSaver;
    // Links offered to the quick downloader, in order, for the current test or data row.
    QStringList m_offers;
};

void MainNavSearchTest::initTestCase()
{
    // Day labels are taken in local time; the test's local time is UTC.
    qputenv("TZ", "UTC");
    // Changing the environment variable alone need not affect a zone the C library has already
    // read; tzset makes it take the new value before any day label is worked out.
    tzset();
    // The global store is put in place before the preferences singleton initializes.
    platform::PrefsStore::setInstance(&m_global);
    settings::BrowserPrefs::instance().initialize();
    QVERIFY(m_server.listen());
    // All the services share one loopback root, so no test reaches the network and engines can be
    // told apart only by request path and query.
    for (const char *service : {"suggest.google", "suggest.bing", "suggest.duckduckgo", "suggest.brave", "suggest.ecosia",
                                "suggest.yahoo", "suggest.startpage", "suggest.baidu"})
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), m_server.url("/"));
    // This locale shows up in the expected requests (hl=en-us, mkt=en-us, kl=en_us) and in the
    // wording of the day headings.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"), QStringLiteral("US")));
}

void MainNavSearchTest::init()
{
    // One test object serves all functions and rows, so without these resets a recorder or the
    // request log would still hold the previous test's entries and the exact counts below would
    // fail.
    m_mediaSaver.clear();
    m_offers.clear();
    m_server.clearRequests();
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::AiEnabled, false);
    // webSuggestionsPerEngine leaves its row's engine selected; tests that expect requests on
    // /complete/search depend on this going back to Google.
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::SearchEngineId, QStringLiteral("google"));
}

void MainNavSearchTest::cleanup()
{
    // Installed callbacks capture test locals such as privateNow, taken and answer by reference,
    // and those are gone once the test function returns. Qt Test calls cleanup after a failed
    // check too, so no callback outlives its captures into the next test.
    MainNavNeighbours::uninstall();
    settings::SettingsNeighbours::uninstall();
}

void MainNavSearchTest::startNav(Fixture &f)
{
    // Starts from a full set of quiet callbacks and replaces only the two that record. Tests that
    // need another one changed copy the installed set, alter one member and install the copy
    // again, which keeps these recorders working.
    MainNavNeighbours n = testsupport::quietMainNavNeighbours(f.library);
    n.openMediaSaver = [this](const QString &url) { m_mediaSaver.append(url); };
    n.offerLink = [this](const QString &link) { m_offers.append(link); };
    MainNavNeighbours::install(n);
    f.nav.initState();
}

void MainNavSearchTest::webSuggestionsPerEngine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("reply");
    // "CATS" equals the query but for case and must be skipped, leaving four usable suggestions.
    // That is more than the two free places in the list, so the row limit is exercised as well.
    const QByteArray list = R"(["cats",["CATS","cats food","cats toys","cats beds","cats five"]])";
    QTest::addRow("google") << "google" << QByteArray("/complete/search") << "client=firefox&hl=en-us&q=cats" << list;
    QTest::addRow("bing") << "bing" << QByteArray("/qsonhs.aspx") << "q=cats&mkt=en-us" << list;
    // This service answers with an object instead of a nested array, and its entries come in three
    // shapes: an object with "value", an object with "term" and a bare string. The first two
    // shapes are the ones that reach the visible rows.
    QTest::addRow("ddg") << "duckduckgo" << QByteArray("/ac/") << "q=cats&kl=en_us"
                         << QByteArray(R"({"suggestions":[{"value":"cats food"},{"term":"cats toys"},"cats beds"]})");
    QTest::addRow("brave") << "brave" << QByteArray("/api/suggest") << "q=cats&rich=true" << list;
    QTest::addRow("ecosia") << "ecosia" << QByteArray("/autocomplete") << "q=cats&type=list" << list;
    QTest::addRow("yahoo") << "yahoo" << QByteArray("/sugg/gossip/gossip-us-ura/") << "output=fxjson&appid=crvn1_ff&command=cats" << list;
    QTest::addRow("startpage") << "startpage" << QByteArray("/suggestions") << "q=cats&lang=en-us" << list;
}

// Each engine's service gets its own request form; the reply fills the list up to 6 rows, the
// query itself (in another case) left out.
void MainNavSearchTest::webSuggestionsPerEngine()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, reply);
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::SearchEngineId, engine);
    m_server.serve(path, ScriptedResponse::ok(reply, "application/json"));
    // No FakeClock here, so the typing pause passes in real time and QTRY_COMPARE below waits it
    // out together with the exchange.
    Fixture f;
    QVariantList history;
    // Five visits whose titles all match "c" and "cats", more than the list takes from history, so
    // the number of local rows is fixed before any web row arrives.
    for (int i = 0; i < 5; ++i)
        history.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://h%1.test/").arg(i)},
                                   {QStringLiteral("title"), QStringLiteral("cats page %1").arg(i)},
                                   {QStringLiteral("timestamp"), QStringLiteral("2026-12-01T10:00:00")}}
                           .toVariantMap());
    f.store.setString(QStringLiteral("history"),
                      QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(history)).toJson()));
    startNav(f);

    f.nav.search()->setText(QStringLiteral("c"));
    // One row for the typed text plus three of the five matching visits makes 4. Web rows
    // therefore start at index 4, and with a limit of 6 only "cats food" and "cats toys" fit.
    QCOMPARE(f.nav.search()->suggestionList().size(), 4);
    f.nav.search()->setText(QStringLiteral("cats"));
    QTRY_COMPARE(f.nav.search()->suggestionList().size(), 6);
    const auto requests = m_server.requests(path);
    // A one-character text asks nothing.
    QCOMPARE(requests.size(), 1);
    // Compares the whole request target, so the order of the parameters counts as well as their
    // values.
    QCOMPARE(requests.first().path, path + '?' + query.toLatin1());
    QCOMPARE(f.nav.search()->suggestionList().at(4).label, QStringLiteral("cats food"));
    QCOMPARE(f.nav.search()->suggestionList().at(5).label, QStringLiteral("cats toys"));
    QVERIFY(f.nav.search()->suggestionList().at(5).isSearch);
    // The server outlives this test, so the path is left answering 404 instead of this row's
    // suggestions.
    m_server.serve(path, ScriptedResponse::withStatus(404));
}

// A reply for a text no longer in the field changes nothing; a failed answer neither.
void MainNavSearchTest::staleReplyIsDropped()
{
    // Queued answers go out in request order: "ca" gets this one, "cat" the next, "catz" the
    // failure. The 100 ms delay leaves time to change the text before the answer comes, and the
    // 500 ms on the second lets the stale one arrive while the list still waits for the fresh one.
    ScriptedResponse stale = ScriptedResponse::ok(R"(["ca",["stale one"]])", "application/json");
    stale.headerDelayMs = 100;
    ScriptedResponse fresh = ScriptedResponse::ok(R"(["cat",["cat fresh"]])", "application/json");
    fresh.headerDelayMs = 500;
    m_server.enqueue("/complete/search", stale);
    m_server.enqueue("/complete/search", fresh);
    // The body is a well-formed list for the right query, so only the status 500 can be the reason
    // its row is not shown.
    m_server.enqueue("/complete/search", ScriptedResponse::withStatus(500, R"(["catz",["broken"]])"));
    // The clock is handed to nobody; creating it is enough for the field's typing pause to run on
    // it, and that pause ends only through advance. The server's header delays still pass in real
    // time. It is declared before the Fixture so that it outlives the controller.
    platform::FakeClock clock;
    Fixture f;
    startNav(f);
    f.nav.search()->setText(QStringLiteral("ca"));
    clock.advance(navigation::SearchSuggestions::typingPauseMs);
    // Waits until the "ca" request has reached the server; changing the text earlier could stop it
    // from being sent, and "cat" would then take the stale answer from the queue.
    QTRY_COMPARE(m_server.requestCount("/complete/search"), 1);
    f.nav.search()->setText(QStringLiteral("cat"));
    clock.advance(navigation::SearchSuggestions::typingPauseMs);
    QTRY_COMPARE(f.nav.search()->suggestionList().size(), 2);
    QCOMPARE(f.nav.search()->suggestionList().at(1).label, QStringLiteral("cat fresh"));
    f.nav.search()->setText(QStringLiteral("catz"));
    clock.advance(navigation::SearchSuggestions::typingPauseMs);
    QTRY_COMPARE(m_server.requestCount("/complete/search"), 3);
    // The exchange has to be finished before the rows are counted; otherwise the check could pass
    // just because the failed answer had not arrived yet. The one row left is the typed text's
    // own.
    QTRY_COMPARE(m_server.openConnections(), 0);
    QCOMPARE(f.nav.search()->suggestionList().size(), 1);
}

// A reply is read on a worker: held there, the field goes on with its events and shows no new rows;
// let go, the rows are those of the reply (under the cap, but a list of 20,000 suggestions). A reply
// read while the text moved on is dropped when it is read.
void MainNavSearchTest::replyIsReadOffTheCallersThread()
{
    // A long list that still fits under the byte cap, so it is read in full instead of being cut
    // as in oversizedReplyIsCut.
    QJsonArray many;
    for (int i = 0; i < 20000; ++i)
        many.append(QStringLiteral("cats %1").arg(i));
    const QByteArray reply = QJsonDocument(QJsonArray{QStringLiteral("cats"), many}).toJson(QJsonDocument::Compact);
    QVERIFY(reply.size() < navigation::SearchSuggestions::maxReplyBytes);
    m_server.serve("/complete/search", ScriptedResponse::ok(reply, "application/json"));
    platform::FakeClock clock;
    Fixture f;
    startNav(f);
    {
        // While this object holds, a reply's read starts on its worker and waits there until
        // release. The enclosing block ends this hold before the second one is created.
        testsupport::HeldReads held;
        f.nav.search()->setText(QStringLiteral("cats"));
        clock.advance(navigation::SearchSuggestions::typingPauseMs);
        QTRY_COMPARE(held.started(), 1);
        const int before = int(f.nav.search()->suggestionList().size());
        bool ticked = false;
        // A zero timer fires only when this thread returns to its event loop. Seeing it tick while
        // the read is held shows that the field's thread is not waiting for the worker.
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        QTRY_VERIFY(ticked);
        QCOMPARE(f.nav.search()->suggestionList().size(), before);
        QVERIFY(held.thread() != QThread::currentThread());
        held.release();
        // Of the 20,000 suggestions only webTakeLimit are added, in the order of the reply,
        // directly after the rows that were there before.
        QTRY_COMPARE(f.nav.search()->suggestionList().size(), before + navigation::SearchSuggestions::webTakeLimit);
        QCOMPARE(f.nav.search()->suggestionList().at(before).label, QStringLiteral("cats 0"));
    }
    testsupport::HeldReads held;
    // Second case: the read for "cats!" has already begun when the text becomes "cats!?", so the
    // reply can only be dropped once the read is done.
    f.nav.search()->setText(QStringLiteral("cats!"));
    clock.advance(navigation::SearchSuggestions::typingPauseMs);
    QTRY_COMPARE(held.started(), 1);
    const int rows = int(f.nav.search()->suggestionList().size());
    f.nav.search()->setText(QStringLiteral("cats!?"));
    m_server.serve("/complete/search", ScriptedResponse::withStatus(404));
    held.release();
    // The two requests are those for "cats" and "cats!". The clock is not advanced after "cats!?",
    // so that text is still in its pause and asks nothing.
    QTRY_COMPARE(m_server.requestCount("/complete/search"), 2);
    QTRY_COMPARE(m_server.openConnections(), 0);
    // Every suggestion in the reply starts with "cats " including the space, while the typed text
    // "cats!?" does not, so the prefix picks out rows that came from the dropped reply.
    for (const auto &row : f.nav.search()->suggestionList())
        QVERIFY(!row.label.startsWith(QStringLiteral("cats ")));
    QVERIFY(f.nav.search()->suggestionList().size() <= rows);
}

void MainNavSearchTest::typingRestsBeforeAsking_data()
{
    QTest::addColumn<bool>("privateTab");
    QTest::addRow("ordinary tab") << false;
    QTest::addRow("private tab") << true;
}

// Quick typing asks the suggestion service once, for the text the field holds when the typing
// rests; while the browser's current tab is private nothing typed is asked at all, and a tab that
// turns private during the pause stops the request too.
void MainNavSearchTest::typingRestsBeforeAsking()
{
    QFETCH(bool, privateTab);
    m_server.serve("/complete/search", ScriptedResponse::ok(R"(["cats",["cats food"]])", "application/json"));
    platform::FakeClock clock;
    Fixture f;
    startNav(f);
    // The callback below reads this local by reference each time it is asked, so the test can
    // switch the tab to private in the middle of a pause.
    bool privateNow = privateTab;
    MainNavNeighbours n = *MainNavNeighbours::installed();
    n.privateTabActive = [&privateNow] { return privateNow; };
    MainNavNeighbours::install(n);
    const int pause = navigation::SearchSuggestions::typingPauseMs;

    // Each text rests one millisecond less than the pause before the next one replaces it. The
    // three waits together are longer than one pause, so a pause that was not restarted by each
    // change would send "ca" or "cat" early. The single millisecond after the loop completes the
    // pause for "cats" alone.
    for (const char *text : {"ca", "cat", "cats"}) {
        f.nav.search()->setText(QString::fromLatin1(text));
        clock.advance(pause - 1);
    }
    clock.advance(1);
    if (!privateTab) {
        QTRY_COMPARE(f.nav.search()->suggestionList().size(), 2);
        QCOMPARE(m_server.requestCount("/complete/search"), 1);
        QCOMPARE(m_server.requests("/complete/search").first().path, QByteArray("/complete/search?client=firefox&hl=en-us&q=cats"));
        // The current tab turns private while the next word rests: that word is not asked either.
        f.nav.search()->setText(QStringLiteral("cats and dogs"));
        // The switch comes after the text was set and before the pause ends, so the private state
        // has to be looked at when the request is due and not only when the key is pressed.
        privateNow = true;
        clock.advance(pause);
    }
    // Back to an ordinary tab: the next word goes out, and it is the only request since.
    m_server.clearRequests();
    privateNow = false;
    f.nav.search()->setText(QStringLiteral("dogs"));
    clock.advance(pause);
    QTRY_COMPARE(m_server.requestCount("/complete/search"), 1);
    // The count is taken again once all exchanges are over, so that a late request for an earlier
    // text would be noticed beside the one for "dogs".
    QTRY_COMPARE(m_server.openConnections(), 0);
    const auto requests = m_server.requests("/complete/search");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().path, QByteArray("/complete/search?client=firefox&hl=en-us&q=dogs"));
    m_server.serve("/complete/search", ScriptedResponse::withStatus(404));
}

void MainNavSearchTest::oversizedReplyIsCut_data()
{
    QTest::addColumn<bool>("endless");
    QTest::newRow("stalls past the cap") << false;
    QTest::newRow("endless") << true;
}

// A hostile suggestion service: an answer that starts well and goes on past any list of
// suggestions. The transfer is cut at the cap while the server still has the rest to send (a closed
// gate, or a body of a TiB), and the rows stay those of the typed text. The clock stands still, so
// no time limit ends the exchange instead.
void MainNavSearchTest::oversizedReplyIsCut()
{
    QFETCH(bool, endless);
    platform::FakeClock clock;
    // The opening holds one complete suggestion, "big one", and then an unfinished string. If the
    // part received before the cut were read leniently, that row would appear; the loop at the end
    // checks that it does not.
    const QByteArray start = R"(["big",["big one",")";
    ScriptedResponse hostile;
    if (endless) {
        hostile = ScriptedResponse::ok(start + QByteArray(64 * 1024, 'x'), "application/json");
        // The 64 KiB body is repeated up to 2^40 bytes, so the exchange cannot finish by itself
        // within the test. The cast is needed because shifting a plain int by 40 would overflow.
        hostile.repeatBodyTo = qint64(1) << 40;
    } else {
        // The finished body is exactly twice the cap: the filler is shortened by the length of the
        // opening and by 3 for the closing quote and two brackets. It is valid JSON, so only its
        // size stands against it.
        const qint64 size = navigation::SearchSuggestions::maxReplyBytes * 2;
        hostile = ScriptedResponse::ok(start + QByteArray(size - start.size() - 3, 'x') + "\"]]", "application/json");
        // The server pauses 64 KiB beyond the cap: the client gets enough to notice the excess,
        // while the rest waits behind a gate that this test does not open. The connection can then
        // end only from the client's side.
        hostile.stallAfterBytes = navigation::SearchSuggestions::maxReplyBytes + 64 * 1024;
        hostile.gate = std::make_shared<testsupport::ResponseGate>();
    }
    m_server.enqueue("/complete/search", hostile);
    // A spare connection the client keeps idle beside the exchange (as the HTTP stack opens one
    // when it has a request of the host's still in flight) is no exchange left running.
    QTcpSocket spare;
    spare.connectToHost(m_server.url().host(), m_server.port());
    QVERIFY(spare.waitForConnected(5000));
    Fixture f;
    startNav(f);
    f.nav.search()->setText(QStringLiteral("big"));
    clock.advance(navigation::SearchSuggestions::typingPauseMs);
    // Copied before the event loop runs again, so these are the rows of the typed text alone and
    // the measure for the comparison after the cut.
    const auto rows = f.nav.search()->suggestionList();
    QTRY_COMPARE(m_server.requestCount("/complete/search"), 1);
    // The longer limit leaves room for everything up to the cap to be transferred. Reaching 0 with
    // the spare socket still connected also shows that an idle connection is not counted.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.openConnections(), 0, 20000);
    // Only the stalling row has a gate. Still closed, it proves that the exchange ended without
    // the server having sent the rest.
    if (hostile.gate)
        QVERIFY(!hostile.gate->isOpen());
    QCOMPARE(f.nav.search()->suggestionList().size(), rows.size());
    for (const auto &row : f.nav.search()->suggestionList())
        QVERIFY(row.label != QStringLiteral("big one"));
}

void MainNavSearchTest::focusShowsRecentRowsInTheTopLayout()
{
    Fixture f;
    QJsonArray history;
    // Twelve visits to eleven addresses, since visit 11 repeats r0. With or without the repeat
    // there are more than the 10 rows that focus shows.
    for (int i = 0; i < 12; ++i)
        history.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://r%1.test/").arg(i % 11)},
                                   {QStringLiteral("title"), QString()},
                                   {QStringLiteral("timestamp"), QStringLiteral("2026-12-01T10:00:00")}});
    f.store.setString(QStringLiteral("history"), QString::fromUtf8(QJsonDocument(history).toJson()));
    startNav(f);
    f.nav.search()->setFocused(true);
    QVERIFY(f.nav.search()->overlayOpen());
    QCOMPARE(f.nav.search()->suggestionList().size(), 10);
    QVERIFY(!f.nav.search()->suggestionList().first().isSearch);
    f.nav.search()->dismiss();
    QVERIFY(!f.nav.search()->overlayOpen());
    QVERIFY(f.nav.search()->suggestionList().isEmpty());

    // With the bar at the bottom, focus shows nothing; typing and deleting clears the strip.
    f.store.setBool(QStringLiteral("bottom_navigation_enabled"), true);
    // The controller is already running, so it has to load its preferences again to take up the
    // layout just stored.
    f.nav.loadPrefs();
    QVERIFY(f.nav.lists()->bottomLayout());
    f.nav.search()->setFocused(true);
    QVERIFY(!f.nav.search()->overlayOpen());
    QVERIFY(f.nav.search()->suggestionList().isEmpty());
    f.nav.search()->setText(QStringLiteral("r"));
    QVERIFY(!f.nav.search()->suggestionList().isEmpty());
    f.nav.search()->setText(QString());
    QVERIFY(f.nav.search()->suggestionList().isEmpty());
}

void MainNavSearchTest::typedLinkIsOfferedOnceQuiet_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("quietAfterMs"); // -1: submitted before the field is quiet
    QTest::addColumn<QStringList>("offers");
    QTest::addColumn<QStringList>("withdrawn");
    const QString url = QStringLiteral("http://0.0.0.1/page");
    QTest::addRow("a burst makes one offer of the last text") << url << 0 << QStringList{url} << QStringList{};
    QTest::addRow("submitted before quiet: no offer") << url << -1 << QStringList{} << QStringList{};
    QTest::addRow("submitted after the offer: taken back") << url << 1 << QStringList{url} << QStringList{url};
}

// Each key of a typed address changes the field; the quick downloader hears of the link once the
// field is quiet, and a link that goes on as a navigation takes its card with it.
void MainNavSearchTest::typedLinkIsOfferedOnceQuiet()
{
    // The row sets only when the submission happens: not at all, before the quiet period, or after
    // it.
    QFETCH(QString, typed);
    QFETCH(int, quietAfterMs);
    QFETCH(QStringList, offers);
    QFETCH(QStringList, withdrawn);
    platform::FakeClock clock;
    Fixture f;
    startNav(f);
    QStringList taken;
    MainNavNeighbours n = *MainNavNeighbours::installed();
    n.withdrawOffer = [&taken](const QString &link) { taken.append(link); };
    MainNavNeighbours::install(n);
    // Types the address key by key with 80 ms between keys, less than the quiet period. The 19
    // characters take 1520 ms in all, and several prefixes look like links themselves, so each
    // change has to restart the wait for m_offers to stay empty.
    for (int i = 1; i <= typed.size(); ++i) {
        f.nav.search()->setText(typed.left(i));
        clock.advance(80);
    }
    QVERIFY(m_offers.isEmpty());
    // The value works as a switch and not as a duration: -1 submits at once, 0 waits out the quiet
    // period without submitting, 1 waits and then submits. The wait itself is typedOfferQuietMs in
    // both cases.
    if (quietAfterMs >= 0)
        clock.advance(navigation::SearchSuggestions::typedOfferQuietMs);
    if (quietAfterMs != 0)
        f.nav.search()->submit(f.nav.search()->text());
    // Ten more quiet periods give a leftover timer every chance to fire. The submitted rows must
    // add no offer here, and the row that does not submit must not repeat its own.
    clock.advance(10 * navigation::SearchSuggestions::typedOfferQuietMs);
    QCOMPARE(m_offers, offers);
    QCOMPARE(taken, withdrawn);
}

void MainNavSearchTest::submitGoesWhereTheTextSays()
{
    platform::FakeClock clock;
    Fixture f;
    startNav(f);
    QSignalSpy opened(&f.nav, &MainNavControllerState::browserRequested);
    f.nav.search()->setText(QStringLiteral("example.test"));
    QVERIFY(m_offers.isEmpty());
    f.nav.search()->submit(QStringLiteral(" example.test "));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("https://example.test"));
    QVERIFY(f.nav.search()->text().isEmpty());

    f.nav.search()->submit(QStringLiteral("red cats"));
    QCOMPARE(opened.at(1).at(0).toString(), settings::BrowserPrefs::instance().buildSearchUrl(QStringLiteral("red cats")));

    // An Instagram post goes to the quick-download screen; a typed address is offered to the quick downloader.
    f.nav.search()->setText(QStringLiteral("instagram.com/p/abc"));
    QVERIFY(f.nav.search()->isMediaUrl());
    clock.advance(navigation::SearchSuggestions::typedOfferQuietMs);
    // The offered link is the completed address with its scheme, not the text as typed.
    QCOMPARE(m_offers, QStringList{QStringLiteral("https://instagram.com/p/abc")});
    f.nav.search()->submit(f.nav.search()->text());
    QCOMPARE(m_mediaSaver, QStringList{QStringLiteral("https://instagram.com/p/abc")});
    QVERIFY(!f.nav.search()->isMediaUrl());
    // Still 2, from example.test and "red cats": the post went to the quick-download screen and
    // raised no browser request.
    QCOMPARE(opened.size(), 2);

    f.nav.search()->setText(QStringLiteral("https://www.youtube.com/watch?v=1"));
    clock.advance(navigation::SearchSuggestions::typedOfferQuietMs);
    QCOMPARE(m_offers.size(), 2);
    // Row 0 belongs to the typed text itself, so tapping it opens the address just as submitting
    // it would.
    f.nav.search()->tapSuggestion(0);
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.at(2).at(0).toString(), QStringLiteral("https://www.youtube.com/watch?v=1"));
    f.nav.search()->setText(QStringLiteral("weather"));
    QCOMPARE(m_offers.size(), 2);
}

void MainNavSearchTest::voiceSearchSubmitsWhatItHeard()
{
    platform::FakeClock clock;
    Fixture f;
    startNav(f);
    // Keeps the completion callback that the field passes to the listener, so the test decides
    // when speech recognition answers and with what text.
    std::function<void(const QString &)> answer;
    MainNavNeighbours n = *MainNavNeighbours::installed();
    n.listen = [&answer](std::function<void(const QString &)> done) { answer = std::move(done); };
    MainNavNeighbours::install(n);
    QSignalSpy opened(&f.nav, &MainNavControllerState::browserRequested);

    f.nav.search()->startVoiceSearch();
    QVERIFY(f.nav.search()->voiceListening());
    // A blank answer ends the listening and starts no search.
    answer(QStringLiteral("  "));
    QVERIFY(!f.nav.search()->voiceListening());
    QVERIFY(!f.nav.search()->voiceSearching());

    f.nav.search()->startVoiceSearch();
    f.nav.search()->startVoiceSearch(); // one at a time
    answer(QStringLiteral(" blue whales "));
    QVERIFY(f.nav.search()->voiceSearching());
    QCOMPARE(f.nav.search()->text(), QStringLiteral("blue whales"));
    // The heard text stays visible in the field for 180 ms before it is submitted: nothing has
    // opened at 179 ms, and one millisecond later the search goes out.
    clock.advance(179);
    QCOMPARE(opened.size(), 0);
    clock.advance(1);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), settings::BrowserPrefs::instance().buildSearchUrl(QStringLiteral("blue whales")));
    QVERIFY(!f.nav.search()->voiceSearching());
}

// Nine built-in engines, then the user's own; a chosen custom engine searches with its own URL;
// removing it brings back Google; a damaged stored list loads nothing.
void MainNavSearchTest::customEngines()
{
    Fixture f;
    // A second store object on the same key as the Fixture's own. The neighbours on the next line
    // are built on this one, so the engine lookups and removals below are made against it.
    navigation::CustomEngineStore store(&f.store);
    settingsuitest::Neighbours neighbours(&store);

    // The number 7 is not an engine entry. It makes the whole list unusable, so the valid first
    // entry is not loaded either.
    f.store.setString(navigation::CustomEngineStore::key,
                      QString::fromUtf8(R"([{"id":"custom_a_1","name":"A","searchUrl":"https://a.test/?q=%s","faviconUrl":null},7])"));
    store.load();
    QVERIFY(store.engines().isEmpty());
    f.store.setString(navigation::CustomEngineStore::key,
                      QString::fromUtf8(R"([{"id":"custom_a_1","name":"A","searchUrl":"https://a.test/find?q=%s&x=1","faviconUrl":null},)"
                                        R"({"id":"custom_b_2","name":"B","searchUrl":"ftp://b.test/?q=%s","faviconUrl":"https://b.test/i.png"}])"));
    store.load();
    QCOMPARE(store.engines().size(), 2);
    // A default QJsonValue is null, while a key that is absent reads as undefined, and the two are
    // not equal. The key must therefore be written with an explicit null when an engine has no
    // icon.
    QCOMPARE(navigation::CustomEngineStore::toJson(store.engines().first()).value(QStringLiteral("faviconUrl")), QJsonValue());

    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::SearchEngineId, QStringLiteral("custom_a_1"));
    // The query is percent-encoded before it replaces %s: a bare & would end the q parameter at
    // "a". The part after the placeholder, &x=1, stays in place.
    QCOMPARE(prefs.buildSearchUrl(QStringLiteral("a&b c")), QStringLiteral("https://a.test/find?q=a%26b%20c&x=1"));
    // Only an http or https page is ever opened for a search.
    prefs.set(settings::BrowserPrefs::Setting::SearchEngineId, QStringLiteral("custom_b_2"));
    // The ftp engine loads and can be chosen, but a search falls back to the first built-in
    // engine's address.
    QCOMPARE(prefs.buildSearchUrl(QStringLiteral("x")), settings::SearchEngine::builtIn().first().search(QStringLiteral("x")));

    // Removing an engine that is not selected leaves the selection alone; removing the selected
    // one, two lines down, resets it to Google.
    store.remove(QStringLiteral("custom_a_1"));
    QCOMPARE(prefs.searchEngineId(), QStringLiteral("custom_b_2"));
    store.remove(QStringLiteral("custom_b_2"));
    QCOMPARE(prefs.searchEngineId(), QStringLiteral("google"));
    QCOMPARE(f.store.getString(navigation::CustomEngineStore::key), QStringLiteral("[]"));
    store.add({QStringLiteral("custom_c_3"), QStringLiteral("C"), QStringLiteral("https://c.test/?s=%s"), std::nullopt});
    // A new store reading the same key sees only what add has written to the preferences, not what
    // the first object holds in memory.
    navigation::CustomEngineStore reread(&f.store);
    reread.load();
    QCOMPARE(reread.engines(), store.engines());
}

// The search field's engine icon and the engine picker's: a built-in engine's is the letter tile
// the program carries (no address of any server in it).
void MainNavSearchTest::builtInEngineIconsAreBundled()
{
    // startNav is not called: the icon and picker rows are available from a controller that has
    // not been initialized.
    Fixture f;
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    for (const settings::SearchEngine &engine : settings::SearchEngine::builtIn()) {
        prefs.set(settings::BrowserPrefs::Setting::SearchEngineId, engine.id);
        const QString icon = f.nav.search()->engineIconUrl();
        QVERIFY2(icon.startsWith(QStringLiteral("data:image/svg+xml;base64,")), qPrintable(engine.id));
        // Takes everything after the first comma, which is the base64 part of the data address,
        // and decodes it to the SVG source.
        const QByteArray svg = QByteArray::fromBase64(icon.section(QLatin1Char(','), 1).toLatin1());
        // The tile shows the first letter of the engine's name in upper case as its text, so a
        // name that starts with "g" has to yield >G</text>. Without any href the picture refers to
        // nothing outside itself.
        QVERIFY2(svg.contains(">" + engine.name.left(1).toUpper().toUtf8() + "</text>"), svg.constData());
        QVERIFY2(!svg.contains("href"), svg.constData());
    }
    for (const QVariant &row : f.nav.search()->enginePickerRows())
        QVERIFY(row.toMap().value(QStringLiteral("logo")).toString().startsWith(QStringLiteral("data:image/")));

    prefs.set(settings::BrowserPrefs::Setting::SearchEngineId, QStringLiteral("google"));
}

void MainNavSearchTest::libraryChangesGoThroughTheLibrary()
{
    Fixture f;
    QJsonArray history;
    // Forty visits against a visible list of 30, so a change made on the visible part alone would
    // lose the last ten. The seconds are padded to two digits, as in 10:00:07, to keep each
    // timestamp well formed.
    for (int i = 0; i < 40; ++i)
        history.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://v%1.test/").arg(i)},
                                   {QStringLiteral("title"), QStringLiteral("V%1").arg(i)},
                                   {QStringLiteral("timestamp"), QStringLiteral("2026-12-01T10:00:%1").arg(i % 60, 2, 10, QLatin1Char('0'))}});
    f.store.setString(QStringLiteral("history"), QString::fromUtf8(QJsonDocument(history).toJson()));
    startNav(f);
    QCOMPARE(f.nav.lists()->history().size(), 30);
    const QVariantMap third = f.nav.lists()->history().at(2).toMap();
    // An entry is named by address, title and timestamp together, taken here from the row as the
    // list presents it.
    f.nav.lists()->removeHistoryEntry(third.value(QStringLiteral("url")).toString(), third.value(QStringLiteral("title")).toString(),
                                      third.value(QStringLiteral("timestamp")).toString());
    const QJsonArray stored = f.library.history();
    QCOMPARE(stored.size(), 39);
    // The stored list shrinks from 40 to 39 and still ends with v39, so the visits beyond the
    // visible 30 survive the removal. The visible list is back at 30 because the next stored visit
    // moves up.
    QCOMPARE(stored.last().toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://v39.test/"));
    QVERIFY(!f.library.historyList().contains(third));
    QCOMPARE(f.nav.lists()->history().size(), 30);

    // Bookmarks: added once, then "exists"; blank is "unavailable"; removal keeps the others' times.
    QCOMPARE(f.nav.addBookmark(QStringLiteral("  "), QString()), QStringLiteral("unavailable"));
    QCOMPARE(f.nav.addBookmark(QStringLiteral("https://b.test/one"), QString()), QStringLiteral("added"));
    QCOMPARE(f.nav.addBookmark(QStringLiteral("https://b.test/one"), QStringLiteral("Again")), QStringLiteral("exists"));
    QCOMPARE(f.nav.addBookmark(QStringLiteral("https://b.test/two"), QStringLiteral("Two")), QStringLiteral("added"));
    QCOMPARE(f.nav.lists()->bookmarks().size(), 2);
    // An empty title is replaced by the address, and the later attempt with the title "Again" has
    // not changed it.
    QCOMPARE(f.nav.lists()->bookmarks().first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("https://b.test/one"));
    // Read before the removal, so the comparison shows that the remaining bookmark keeps its time
    // and does not get a new one when the list is written back.
    const QString addedTwo = f.library.bookmarks().at(1).toObject().value(QStringLiteral("added")).toString();
    f.nav.lists()->removeBookmark(QStringLiteral("https://b.test/one"));
    QCOMPARE(f.library.bookmarks().size(), 1);
    QCOMPARE(f.library.bookmarks().first().toObject().value(QStringLiteral("added")).toString(), addedTwo);
    QCOMPARE(f.nav.lists()->bookmarkRows().size(), 1);
    QCOMPARE(f.nav.addBookmark(QStringLiteral("about:blank"), QString()), QStringLiteral("unavailable"));

    f.nav.lists()->clearHistory();
    QVERIFY(f.library.history().isEmpty());
    QVERIFY(f.nav.lists()->history().isEmpty());
}

void MainNavSearchTest::dayLabelsWithAFixedClock()
{
    platform::FakeClock clock;
    // Fixes "now" at 09:30 on 14 December, so that the 14th is Today and the 13th is Yesterday
    // whenever the test runs.
    clock.setWallTime(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    Fixture f;
    // Six visits end up as five rows. The mail address and d.test fall on the 14th, a.test and
    // c.test on the 13th, about:blank on the 12th, and b.test appears in no group because its
    // timestamp cannot be read as a date.
    QJsonArray history{
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://mail.google.com/")}, {QStringLiteral("title"), QString()}, {QStringLiteral("timestamp"), QStringLiteral("2026-12-14T08:00:00")}},
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://a.test/")}, {QStringLiteral("title"), QStringLiteral("A")}, {QStringLiteral("timestamp"), QStringLiteral("2026-12-13T23:59:00")}},
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://b.test/")}, {QStringLiteral("title"), QStringLiteral("B")}, {QStringLiteral("timestamp"), QStringLiteral("yesterday-ish")}},
        // 04:30 UTC on the 13th: yesterday here, though its own calendar fields say the 12th.
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://c.test/")}, {QStringLiteral("title"), QStringLiteral("C")}, {QStringLiteral("timestamp"), QStringLiteral("2026-12-12T23:30:00-05:00")}},
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://d.test/")}, {QStringLiteral("title"), QStringLiteral("D")}, {QStringLiteral("timestamp"), QStringLiteral("2026-12-14T07:00:00.250")}},
        QJsonObject{{QStringLiteral("url"), QStringLiteral("about:blank")}, {QStringLiteral("title"), QStringLiteral("E")}, {QStringLiteral("timestamp"), QStringLiteral("2026-12-12T10:00:00")}},
    };
    f.store.setString(QStringLiteral("history"), QString::fromUtf8(QJsonDocument(history).toJson()));
    startNav(f);
    const QVariantList groups = f.nav.lists()->historyGroups();
    QCOMPARE(groups.size(), 3);
    const auto label = [&groups](int i) { return groups.at(i).toMap().value(QStringLiteral("label")).toString(); };
    const auto items = [&groups](int i) { return groups.at(i).toMap().value(QStringLiteral("items")).toList(); };
    QCOMPARE(label(0), QStringLiteral("Today - December 14, 2026"));
    QCOMPARE(items(0).size(), 2);
    // d.test stands fifth in the stored list yet joins the first group, so visits of one day are
    // collected even when others lie between them. Its fractional seconds are accepted too.
    QCOMPARE(items(0).at(1).toMap().value(QStringLiteral("url")).toString(), QStringLiteral("https://d.test/"));
    QCOMPARE(label(1), QStringLiteral("Yesterday"));
    QCOMPARE(items(1).size(), 2);
    QCOMPARE(label(2), QStringLiteral("December 12, 2026"));
    QCOMPARE(items(2).size(), 1);
    // An address without a host shows the fixed letter.
    QCOMPARE(items(2).at(0).toMap().value(QStringLiteral("initial")).toString(), QStringLiteral("G"));
    // With no title stored, the row shows the address instead, and its letter comes from the host:
    // "mail.google.com" gives M.
    const QVariantMap gmail = items(0).at(0).toMap();
    QCOMPARE(gmail.value(QStringLiteral("color")).value<QColor>().rgba(), QRgb(0xFF1E88E5));
    QCOMPARE(gmail.value(QStringLiteral("shownTitle")).toString(), QStringLiteral("https://mail.google.com/"));
    QCOMPARE(gmail.value(QStringLiteral("initial")).toString(), QStringLiteral("M"));
    // In German the day heading is a German date.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("de")));
    const QVariantList german = f.nav.lists()->historyGroups();
    // The locale is restored before the German heading is compared. A failing QCOMPARE returns
    // from the function at once, and the locale is global, so German would otherwise carry over
    // into whatever runs next.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"), QStringLiteral("US")));
    QCOMPARE(german.at(2).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("12. Dezember 2026"));
}

// Runs on a QCoreApplication, which supplies the event loop that timers and sockets need without a
// display. The moc include that follows is required because a class with Q_OBJECT is defined in
// this source file.
QTEST_GUILESS_MAIN(MainNavSearchTest)
#include "mainnavsearchtest.moc"
