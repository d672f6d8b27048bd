#include "audio/audiourlservice.h"
#include "extensions/extensionthemeservice.h"
#include "support/fakedesktop.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/heldreads.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include "filtering/adfilterservice.h"
#include "rulebyrule.h"
#include "filtering/adrequestfilter.h"
#include "platform/loopbackhttpserver.h"
#include "filtering/dnrmatcher.h"
#include "filtering/hostlookup.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "app/startupsteps.h"
#include "downloads/centraldownloadmanager.h"
#include "library/playhistoryservice.h"
#include "filtering/userscriptservice.h"
#include "audio/audioartworkservice.h"
#include "support/queueservices.h"
#include "webview/browsersettingsservice.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <memory>

using namespace corvane;
using namespace corvane::filtering;
using corvane::filteringtest::rulesOf;
using corvane::testsupport::awaitTask;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;

namespace {

const QByteArray kEasyList = "[Adblock Plus 2.0]\n! Title: EasyList\n||ads.test^\n##.banner\n";
const QByteArray kPrivacy = "! Title: EasyPrivacy\n||track.test^\n/pixel/*$image\n@@/pixel/ok/$image\n";
const QByteArray kHosts = "||served.test^\n||other.test^\n";

const char *kPresetPaths[] = {"/easylist/easylist.txt", "/easylist/easyprivacy.txt", "/adservers/serverlist.php"};

} // namespace

// The filter service against a loopback list publisher, in virtual time.
class AdFilterServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartSeedsAndFetchesAtTheFirstPage();
    void aFailedFetchWaitsForTheNextRunsFirstPage();
    void listsWaitForBlockingToBeOn();
    void failedFetchesChangeNothing_data();
    void failedFetchesChangeNothing();
    void wholeFetchIsCutAt25Seconds();
    void aFetchedListIsKeptAndReadOnWorkers();
    void removedPresetStaysRemovedAfterARestart();
    void titleFromTheFirst30Lines_data();
    void titleFromTheFirst30Lines();
    void stableHash_data();
    void stableHash();
    void weeklyUpdate();
    void requestsDuringAPassLeadToOneMore();
    void storedSubscriptionsReadLeniently();
    void storedCountsOutOfRangeSkipTheList_data();
    void storedCountsOutOfRangeSkipTheList();
    void addSubscriptionIgnores_data();
    void addSubscriptionIgnores();
    void allowlistNormalisesAndCoversSubdomains();
    void blockingSwitches();
    void customRulesComeFirstAndRebuild();
    void hostRulesHeldAsHostsBlockAsRulesDo_data();
    void hostRulesHeldAsHostsBlockAsRulesDo();
    void plainHidingHeldAsSelectorsHidesAsRulesDo();
    void requestRulesAreMadeOnWorkers();
    void requestRulesFollowTheEntriesRevision();
    void ownLocalOriginsPassEveryList();
    void listFormsBlockWhatTheyName_data();
    void listFormsBlockWhatTheyName();
    void hostNamesMatchInEveryWrittenForm_data();
    void hostNamesMatchInEveryWrittenForm();

private:
    std::unique_ptr<AdFilterService> makeService();
    void servePresets();

    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_store;
    std::unique_ptr<settings::BrowserPrefs> m_prefs;
    std::unique_ptr<ScriptedHttpServer> m_server;
    platform::HttpClient m_http;
};

void AdFilterServiceTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void AdFilterServiceTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_clock->setWallTime(QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC));
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("adfilter")));
    platform::Paths::setInstance(m_paths.get());
    m_store = std::make_unique<platform::PrefsStore>();
    m_prefs = std::make_unique<settings::BrowserPrefs>(m_store.get());
    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->listen());
    auto &hosts = platform::ServiceHosts::instance();
    for (const QString &service : {AdFilterService::easyListService(), AdFilterService::adServersService(),
                                   AdFilterService::uBlockService(), AdFilterService::adGuardService(),
                                   AdFilterService::fanboyService()})
        hosts.setBaseUrl(service, m_server->url("/"));
}

void AdFilterServiceTest::cleanup()
{
    m_server.reset();
    m_prefs.reset();
    m_store.reset();
    platform::Paths::setInstance(nullptr);
    m_paths.reset();
    m_clock.reset();
}

std::unique_ptr<AdFilterService> AdFilterServiceTest::makeService()
{
    auto service = std::make_unique<AdFilterService>(m_http, m_store.get(), m_prefs.get());
    return service;
}

void AdFilterServiceTest::servePresets()
{
    m_server->serve(kPresetPaths[0], ScriptedResponse::ok(kEasyList, "text/plain"));
    m_server->serve(kPresetPaths[1], ScriptedResponse::ok(kPrivacy, "text/plain"));
    m_server->serve(kPresetPaths[2], ScriptedResponse::ok(kHosts, "text/plain"));
}

// The start-up step seeds and builds from what is cached, and fetches nothing; the first web page
// of the run fetches the missing lists.
void AdFilterServiceTest::firstStartSeedsAndFetchesAtTheFirstPage()
{
    // The program's own service and step, over this test's stores.
    platform::PrefsStore::setInstance(m_store.get());
    servePresets();
    bool seededFirst = false;
    connect(m_store.get(), &platform::PrefsStore::valueChanged, this, [&](const QString &key) {
        if (key == AdFilterService::subscriptionsKey() && m_store->getBool(AdFilterService::seededKey()).value_or(false))
            seededFirst = true;
    });
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    // The filter the program's filtering install makes: over the process's stores, fetching through
    // the program's client; the start-up step is handed it.
    AdFilterService service{m_http};
    const app::StartupParts startParts{.adFilters = &service};
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    awaitTask(steps.initAdFilter());
    QVERIFY(seededFirst);
    QCOMPARE(m_store->getBool(AdFilterService::seededKey()), std::optional<bool>(true));
    const QList<FilterSubscription> subs = service.subscriptions();
    QCOMPARE(subs.size(), 3);
    QCOMPARE(subs[0].url, m_server->url(kPresetPaths[0]).toString());
    // Nothing is under way: a fetch would hold its 25 s deadline on the clock.
    QCOMPARE(m_clock->pendingTimers(), 0);
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(!m_store->contains(AdFilterService::lastAutoUpdateKey()));
    // The first page: the missing lists are fetched; each fetch stores its title and counts.
    service.noteWebPageOpening();
    QTRY_COMPARE(m_server->requests().size(), 3);
    const auto allFetched = [&service] {
        const QList<FilterSubscription> subscriptions = service.subscriptions();
        return std::all_of(subscriptions.cbegin(), subscriptions.cend(),
                           [](const FilterSubscription &s) { return s.lastUpdatedMs > 0; });
    };
    QTRY_VERIFY(allFetched());
    QTRY_COMPARE(service.networkRuleCount(), 6);
    QTRY_COMPARE(m_store->getInt(AdFilterService::lastAutoUpdateKey()).value_or(0), m_clock->now().toMSecsSinceEpoch());
    QTest::qWait(50); // quiet window: no fetch comes after the three
    QCOMPARE(m_server->requests().size(), 3);
    const QList<FilterSubscription> fetched = service.subscriptions();
    QCOMPARE(fetched[0].title, QStringLiteral("easylist")); // set from the address before the fetch
    QCOMPARE(fetched[2].ruleCount, 2);
    QVERIFY(QFile::exists(AdFilterService::cacheFileFor(subs[1].url)));
    QCOMPARE(service.cosmeticCssFor(QStringLiteral("any.test")), AdFilterService::cssBlock({QStringLiteral(".banner")}));
    QCOMPARE(settings::BrowserPrefs::instance().adBlockFilterSubscriptions().size(), 3);
    // The first request the program's request hook matches finds the lists' hosts looked up
    // already: the rebuild's worker made the look-up, and no request makes another.
    settings::BrowserPrefs::instance().setAdBlockEnabled(true);
    DnrCompiler::invalidate();
    QVERIFY(service.hostLookup());
    QVERIFY(!service.hostLookup()->builtOnUiThread());
    AdRequestFilter hook{service};
    // The lists' other rules too: compiled, ranked, capped and indexed there, for both profiles.
    QVERIFY(hook.rulesReady(false));
    QVERIFY(hook.rulesReady(true));
    const qint64 lookups = HostLookup::buildCount();
    const qint64 builds = DnrCompiler::buildCount();
    const qint64 matchers = DnrMatcher::buildCount();
    const QUrl page(QStringLiteral("https://page.test/"));
    QVERIFY(hook.shouldBlock(QUrl(QStringLiteral("https://cdn.served.test/a.js")), QStringLiteral("script"),
                             QStringLiteral("GET"), page, false));
    QVERIFY(hook.shouldBlock(QUrl(QStringLiteral("https://track.test/p")), QStringLiteral("image"), QStringLiteral("GET"),
                             page, true));
    QVERIFY(!hook.shouldBlock(QUrl(QStringLiteral("https://page.test/a.js")), QStringLiteral("script"),
                              QStringLiteral("GET"), page, false));
    QVERIFY(hook.shouldBlock(QUrl(QStringLiteral("https://cdn.test/pixel/p.gif")), QStringLiteral("image"),
                             QStringLiteral("GET"), page, false));
    QVERIFY(!hook.shouldBlock(QUrl(QStringLiteral("https://cdn.test/pixel/ok/p.gif")), QStringLiteral("image"),
                              QStringLiteral("GET"), page, true));
    QVERIFY(!hook.shouldBlock(QUrl(QStringLiteral("https://cdn.test/pixel/p.js")), QStringLiteral("script"),
                              QStringLiteral("GET"), page, true));
    QCOMPARE(HostLookup::buildCount(), lookups);
    QCOMPARE(DnrCompiler::buildCount(), builds);
    QCOMPARE(DnrMatcher::buildCount(), matchers);
    // Ordinary and private pages share the one look-up the service holds.
    QCOMPARE(hook.currentRules(false)->listHosts, service.hostLookup());
    QCOMPARE(hook.currentRules(true)->listHosts, service.hostLookup());
    platform::PrefsStore::setInstance(nullptr);
}

// Lists whose fetch fails are not asked for again in the same run, neither by a timer nor by later
// pages; the next run asks at its first page, not at its start. A page that opens before the
// start-up build ends has its fetch once the build is done.
void AdFilterServiceTest::aFailedFetchWaitsForTheNextRunsFirstPage()
{
    for (const char *path : kPresetPaths)
        m_server->serve(path, ScriptedResponse::withStatus(503));
    const auto settled = [this](AdFilterService &service) {
        return !service.isUpdating() && m_clock->pendingTimers() == 0 && m_store->contains(AdFilterService::lastAutoUpdateKey());
    };
    qsizetype asked = 0;
    {
        auto service = makeService();
        service->noteWebPageOpening();
        QCOMPARE(m_server->requests().size(), 0);
        awaitTask(service->initialize());
        // Each list is asked for once (the weekly update leaves a list that just failed), and
        // none arrives.
        QTRY_VERIFY(settled(*service));
        QTRY_COMPARE(m_server->requests(kPresetPaths[2]).size(), 1);
        asked = m_server->requests().size();
        QCOMPARE(asked, 3);
        QCOMPARE(service->subscriptions().first().lastUpdatedMs, 0);
        // A day on the clock and more pages: nothing more.
        m_clock->advance(24 * 3600 * 1000LL);
        service->noteWebPageOpening();
        QCOMPARE(m_clock->pendingTimers(), 0);
    }
    QCOMPARE(m_server->requests().size(), asked);
    // The next run: its start asks nothing, its first page asks for each list again.
    servePresets();
    auto next = makeService();
    awaitTask(next->initialize());
    QCOMPARE(m_clock->pendingTimers(), 0);
    QCOMPARE(m_server->requests().size(), asked);
    next->noteWebPageOpening();
    QTRY_COMPARE(next->networkRuleCount(), 6);
    QCOMPARE(m_server->requests(kPresetPaths[0]).size(), 2);
}

// With blocking off nothing uses the lists: the first page fetches none of them; switching blocking
// on fetches each missing list once.
void AdFilterServiceTest::listsWaitForBlockingToBeOn()
{
    servePresets();
    m_prefs->set(settings::BrowserPrefs::Setting::AdBlockEnabled, false);
    auto service = makeService();
    awaitTask(service->initialize());
    service->noteWebPageOpening();
    service->noteWebPageOpening();
    QVERIFY(!service->isUpdating());
    QCOMPARE(m_clock->pendingTimers(), 0);
    QCOMPARE(m_server->requests().size(), 0);
    m_prefs->set(settings::BrowserPrefs::Setting::AdBlockEnabled, true);
    QTRY_COMPARE(service->networkRuleCount(), 6);
    QTRY_VERIFY(!service->isUpdating());
    QCOMPARE(m_server->requests().size(), 3);
    // Off and on again in the same run: nothing more.
    m_prefs->set(settings::BrowserPrefs::Setting::AdBlockEnabled, false);
    m_prefs->set(settings::BrowserPrefs::Setting::AdBlockEnabled, true);
    QVERIFY(!service->isUpdating());
    QCOMPARE(m_server->requests().size(), 3);
}

void AdFilterServiceTest::failedFetchesChangeNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("304") << 304 << QByteArray();
    QTest::addRow("404") << 404 << QByteArray("! Title: not found\n||x.test^\n");
    QTest::addRow("500") << 500 << QByteArray("||x.test^\n");
    QTest::addRow("empty 200") << 200 << QByteArray();
    // A hostile or broken server that never stops: the answer is cut at the cap as it arrives.
    QTest::addRow("200 past the size cap")
        << 200 << QByteArray("||y.test^\n").append(QByteArray(AdFilterService::kMaxListBytes, '!'));
}

void AdFilterServiceTest::failedFetchesChangeNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_store->setBool(AdFilterService::seededKey(), true);
    auto service = makeService();
    awaitTask(service->initialize());
    const QString url = m_server->url("/list.txt").toString();
    m_server->enqueue("/list.txt", ScriptedResponse::ok(kEasyList, "text/plain"));
    awaitTask(service->addSubscription(url));
    const FilterSubscription before = service->subscriptions().first();
    QVERIFY(before.lastUpdatedMs > 0);
    QFile cache(AdFilterService::cacheFileFor(url));
    QVERIFY(cache.open(QIODevice::ReadOnly));
    const QByteArray cached = cache.readAll();
    cache.close();
    const QString stored = m_store->getString(AdFilterService::subscriptionsKey()).value_or(QString());

    m_clock->advance(3600000);
    auto answer = ScriptedResponse::withStatus(status, body);
    m_server->enqueue("/list.txt", answer);
    QVERIFY(!awaitTask(service->updateSubscription(url)));
    const FilterSubscription after = service->subscriptions().first();
    QCOMPARE(after.lastUpdatedMs, before.lastUpdatedMs);
    QCOMPARE(after.ruleCount, before.ruleCount);
    QCOMPARE(after.title, before.title);
    QVERIFY(cache.open(QIODevice::ReadOnly));
    QCOMPARE(cache.readAll(), cached);
    QCOMPARE(m_store->getString(AdFilterService::subscriptionsKey()).value_or(QString()), stored);
}

void AdFilterServiceTest::wholeFetchIsCutAt25Seconds()
{
    m_store->setBool(AdFilterService::seededKey(), true);
    auto service = makeService();
    awaitTask(service->initialize());
    auto slow = ScriptedResponse::ok(kEasyList, "text/plain");
    slow.chunkBytes = 4;
    slow.chunkDelayMs = 50; // keeps moving, so only the whole-fetch cap ends it
    m_server->serve("/slow.txt", slow);
    bool done = false;
    bool result = true;
    auto task = service->updateSubscription(m_server->url("/slow.txt").toString());
    auto continuation = task.then([&](bool ok) {
        done = true;
        result = ok;
    });
    QTRY_COMPARE(m_server->requests("/slow.txt").size(), 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[AdFilter\\] fetch .* failed")));
    m_clock->advance(AdFilterService::kFetchTimeoutMs - 1);
    QTest::qWait(20); // quiet window: a millisecond short of the limit, the fetch goes on
    QVERIFY(!done);
    m_clock->advance(1);
    QTRY_VERIFY(done);
    QVERIFY(!result);
}

// A list may be tens of megabytes: decoding it, keeping it in its cache file, counting its rules
// and reading it into rules all happen on workers, while the UI thread goes on; a service closed
// while such a read is held ends its update unanswered.
void AdFilterServiceTest::aFetchedListIsKeptAndReadOnWorkers()
{
    m_store->setBool(AdFilterService::seededKey(), true);
    auto service = makeService();
    awaitTask(service->initialize());
    const QString url = m_server->url("/list.txt").toString();
    m_server->serve("/list.txt", ScriptedResponse::ok(kEasyList, "text/plain"));
    QThread *const ui = QThread::currentThread();
    std::optional<testsupport::HeldReads> held;
    held.emplace();

    bool done = false;
    auto task = service->addSubscription(url);
    auto continuation = task.then([&] { done = true; });
    // The fetched list waits on a worker; nothing of it is counted or kept yet.
    QTRY_COMPARE(held->started(), 1);
    QVERIFY(held->thread() != ui);
    QVERIFY(!done);
    QVERIFY(!QFile::exists(AdFilterService::cacheFileFor(url)));
    QCOMPARE(service->subscriptions().last().ruleCount, 0);
    held->release();
    QTRY_VERIFY(done);
    QCOMPARE(service->subscriptions().last().ruleCount, 3);
    QVERIFY(QFile::exists(AdFilterService::cacheFileFor(url)));
    // The rebuild read the kept file into rules on a worker too.
    QCOMPARE(held->started(), 2);
    QVERIFY(held->thread() != ui);
    QCOMPARE(service->networkRuleCount(), 1);

    // Closed while the next update's read is held: the update ends, unanswered, at once.
    held.emplace();
    done = false;
    bool result = true;
    m_clock->advance(3600000);
    auto again = service->updateSubscription(url);
    auto ended = again.then([&](bool ok) {
        done = true;
        result = ok;
    });
    QTRY_COMPARE(held->started(), 1);
    QVERIFY(!done);
    service.reset();
    QTRY_VERIFY(done);
    QVERIFY(!result);
}

void AdFilterServiceTest::removedPresetStaysRemovedAfterARestart()
{
    servePresets();
    QString removed;
    {
        auto service = makeService();
        awaitTask(service->initialize());
        service->noteWebPageOpening();
        QTRY_COMPARE(m_server->requests().size(), 3);
        removed = service->subscriptions().at(1).url;
        awaitTask(service->removeSubscription(removed));
        QCOMPARE(service->subscriptions().size(), 2);
        QVERIFY(!QFile::exists(AdFilterService::cacheFileFor(removed)));
        // The browser preference is current at once, so the next start cannot bring the list back.
        QVERIFY(!m_prefs->adBlockFilterSubscriptions().contains(removed));
    }
    settings::BrowserPrefs reloaded(m_store.get());
    reloaded.initialize();
    QVERIFY(!reloaded.adBlockFilterSubscriptions().contains(removed));
    auto restarted = std::make_unique<AdFilterService>(m_http, m_store.get(), &reloaded);
    awaitTask(restarted->initialize());
    QCOMPARE(restarted->subscriptions().size(), 2);
    for (const FilterSubscription &s : restarted->subscriptions())
        QVERIFY(s.url != removed);
}

void AdFilterServiceTest::titleFromTheFirst30Lines_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("title");
    QTest::addRow("line 20") << 20 << "Named List";
    QTest::addRow("line 30") << 30 << "Named List";
    QTest::addRow("line 31") << 31 << "";
}

void AdFilterServiceTest::titleFromTheFirst30Lines()
{
    QFETCH(int, line);
    QFETCH(QString, title);
    QStringList lines;
    for (int i = 1; i < line; ++i)
        lines.append(QStringLiteral("! line %1").arg(i));
    lines.append(QStringLiteral("  ! title:   Named List  "));
    QCOMPARE(AdFilterService::titleFromText(lines.join(QLatin1Char('\n'))).value_or(QString()), title);

    // Through a fetch: a subscription without a title takes the list's, else the address's.
    m_store->setBool(AdFilterService::seededKey(), true);
    m_store->setString(AdFilterService::subscriptionsKey(),
                       QStringLiteral("[{\"url\":\"%1\",\"enabled\":true,\"title\":\"\"}]").arg(m_server->url("/my-list.txt").toString()));
    m_server->serve("/my-list.txt", ScriptedResponse::ok(lines.join(QLatin1Char('\n')).toUtf8() + "\n||a.test^\n", "text/plain"));
    auto service = makeService();
    awaitTask(service->initialize());
    service->noteWebPageOpening();
    QTRY_VERIFY(service->subscriptions().first().lastUpdatedMs > 0);
    QCOMPARE(service->subscriptions().first().title, title.isEmpty() ? QStringLiteral("my list") : title);
}

void AdFilterServiceTest::stableHash_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hash");
    QTest::addRow("ab") << "ab"
                        << "089c4407b545986a";
    QTest::addRow("abc") << "abc"
                         << "-18e05de6fabea8b5";
    QTest::addRow("abcd") << "abcd"
                          << "-3e8607c11f8db23";
}

void AdFilterServiceTest::stableHash()
{
    QFETCH(QString, text);
    QTEST(AdFilterService::stableHash(text), "hash");
    QVERIFY(AdFilterService::cacheFileFor(text).endsWith(QStringLiteral("/adblock_lists/list_") + AdFilterService::stableHash(text)
                                                         + QStringLiteral(".txt")));
}

void AdFilterServiceTest::weeklyUpdate()
{
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    const qint64 week = AdFilterService::kAutoUpdateMs;
    auto sub = [&](const char *path, bool enabled, qint64 updated) {
        FilterSubscription s{m_server->url(path).toString(), enabled, QStringLiteral("t"), 1, updated};
        return s.toJson();
    };
    auto write = [&](qint64 lastRun) {
        m_store->setBool(AdFilterService::seededKey(), true);
        m_store->setInt(AdFilterService::lastAutoUpdateKey(), lastRun);
        m_store->setString(AdFilterService::subscriptionsKey(),
                           QString::fromUtf8("[" + sub("/stale.txt", true, now - week) + "," + sub("/fresh.txt", true, now - week + 1)
                                             + "," + sub("/off.txt", false, now - 2 * week) + "]"));
    };
    for (const char *path : {"/stale.txt", "/fresh.txt", "/off.txt"}) {
        QFile::remove(AdFilterService::cacheFileFor(m_server->url(path).toString()));
        m_server->serve(path, ScriptedResponse::ok("||x.test^\n", "text/plain"));
    }
    // Cache files present, so nothing is fetched as missing.
    for (const char *path : {"/stale.txt", "/fresh.txt", "/off.txt"}) {
        QFile f(AdFilterService::cacheFileFor(m_server->url(path).toString()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("||cached.test^\n");
    }

    write(now - week + 60000); // 6 days and 23 hours (and 59 minutes) ago
    {
        auto service = makeService();
        awaitTask(service->initialize());
        service->noteWebPageOpening();
        QTest::qWait(50); // quiet window: a run not yet due fetches nothing
        QCOMPARE(m_server->requests().size(), 0);
        QCOMPARE(m_store->getInt(AdFilterService::lastAutoUpdateKey()), std::optional<qint64>(now - week + 60000));
    }
    write(now - week);
    auto service = makeService();
    awaitTask(service->initialize());
    // The weekly run waits for the first page too.
    QCOMPARE(m_store->getInt(AdFilterService::lastAutoUpdateKey()), std::optional<qint64>(now - week));
    service->noteWebPageOpening();
    QTRY_COMPARE(m_store->getInt(AdFilterService::lastAutoUpdateKey()), std::optional<qint64>(now));
    QTRY_COMPARE(m_server->requests().size(), 1);
    QTest::qWait(50); // quiet window: only the stale list is fetched
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().path, QByteArray("/stale.txt"));
}

void AdFilterServiceTest::requestsDuringAPassLeadToOneMore()
{
    m_store->setBool(AdFilterService::seededKey(), true);
    auto service = makeService();
    awaitTask(service->initialize());
    // Enough lines that the worker is still busy when the next requests come.
    QStringList lines;
    for (int i = 0; i < 50000; ++i)
        lines.append(QStringLiteral("||host%1.test^$script,domain=a%1.test").arg(i));
    const int started = service->rebuildPasses();
    QSignalSpy ended(service.get(), &AdFilterService::revisionChanged);
    m_prefs->setCustomAdBlockFilters(lines);
    // Every pass the new rules started has ended (each ends with a new revision): the worker is idle.
    QTRY_VERIFY(service->rebuildPasses() > started && ended.size() == service->rebuildPasses() - started);
    QCOMPARE(service->networkRuleCount(), 50000);
    const int before = service->rebuildPasses();
    QSignalSpy revisions(service.get(), &AdFilterService::revisionChanged);
    service->rebuild().then([] {});
    QCOMPARE(service->rebuildPasses(), before + 1);
    for (int i = 0; i < 3; ++i)
        service->rebuild().then([] {}); // each returns at once
    QTRY_COMPARE(revisions.size(), 2);
    QTest::qWait(50); // quiet window: no third pass comes
    QCOMPARE(service->rebuildPasses(), before + 2);
    QCOMPARE(revisions.size(), 2);
}

void AdFilterServiceTest::storedSubscriptionsReadLeniently()
{
    m_store->setBool(AdFilterService::seededKey(), true);
    m_store->setString(AdFilterService::subscriptionsKey(),
                       QStringLiteral("[{\"url\":\"https://a.test/l.txt\",\"title\":7,\"ruleCount\":12.7,\"lastUpdatedMs\":\"x\"},"
                                      "{\"url\":\"\",\"enabled\":true},{\"enabled\":true},\"text\","
                                      "{\"url\":\"https://b.test/l.txt\",\"enabled\":1}]"));
    const QString added = m_server->url("/c.txt").toString();
    m_prefs->setAdBlockFilterSubscriptions({QStringLiteral("  ") + added + QStringLiteral(" "), QStringLiteral("https://a.test/l.txt"),
                                            QStringLiteral("")});
    auto service = makeService();
    awaitTask(service->initialize());
    const QList<FilterSubscription> subs = service->subscriptions();
    QCOMPARE(subs.size(), 3);
    QCOMPARE(subs[0].enabled, false);
    QCOMPARE(subs[0].ruleCount, 12);
    QCOMPARE(subs[0].lastUpdatedMs, 0);
    QCOMPARE(subs[0].title, QStringLiteral("7"));
    QCOMPARE(subs[1].enabled, false); // "enabled": 1 is not true
    QCOMPARE(subs[2].url, added);
    QCOMPARE(subs[2].enabled, true);
    QCOMPARE(QString::fromUtf8(subs[0].toJson()),
             QStringLiteral("{\"url\":\"https://a.test/l.txt\",\"enabled\":false,\"title\":\"7\",\"ruleCount\":12,\"lastUpdatedMs\":0}"));
    // At the first page the new one is fetched as missing (a 404 here), once: the weekly update
    // leaves a list that just failed; the disabled ones never.
    service->noteWebPageOpening();
    QTRY_COMPARE(m_server->requests().size(), 1);
    QTRY_VERIFY(!service->isUpdating() && m_store->contains(AdFilterService::lastAutoUpdateKey()));
    QCOMPARE(m_server->requests("/c.txt").size(), 1);
}

void AdFilterServiceTest::storedCountsOutOfRangeSkipTheList_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("number");
    QTest::addColumn<qint64>("read"); // -1: the list is skipped
    for (const char *field : {"ruleCount", "lastUpdatedMs"}) {
        const QString name = QString::fromLatin1(field);
        QTest::addRow("%s 1e300", field) << name << QStringLiteral("1e300") << qint64(-1);
        QTest::addRow("%s -1e300", field) << name << QStringLiteral("-1e300") << qint64(-1);
        QTest::addRow("%s 2^63", field) << name << QStringLiteral("9223372036854775808") << qint64(-1);
        QTest::addRow("%s -1", field) << name << QStringLiteral("-1") << qint64(-1);
        QTest::addRow("%s 2^31", field) << name << QStringLiteral("2147483648") << qint64(2147483648LL);
        QTest::addRow("%s 2^62", field) << name << QStringLiteral("4611686018427387904") << qint64(4611686018427387904LL);
    }
}

void AdFilterServiceTest::storedCountsOutOfRangeSkipTheList()
{
    QFETCH(QString, field);
    QFETCH(QString, number);
    QFETCH(qint64, read);
    m_store->setBool(AdFilterService::seededKey(), true);
    m_store->setString(AdFilterService::subscriptionsKey(),
                       QStringLiteral(R"([{"url":"https://a.test/l.txt","%1":%2},{"url":"https://b.test/l.txt","ruleCount":4}])")
                           .arg(field, number));
    if (read < 0)
        QTest::ignoreMessage(QtWarningMsg, "[AdFilter] skipped a stored list with a count out of range");
    auto service = makeService();
    awaitTask(service->initialize());
    const QList<FilterSubscription> subs = service->subscriptions();
    QCOMPARE(subs.size(), read < 0 ? 1 : 2);
    QCOMPARE(subs.last().url, QStringLiteral("https://b.test/l.txt"));
    QCOMPARE(subs.last().ruleCount, 4);
    if (read >= 0)
        QCOMPARE(field == QLatin1StringView("ruleCount") ? subs.first().ruleCount : subs.first().lastUpdatedMs, read);
}

void AdFilterServiceTest::addSubscriptionIgnores_data()
{
    QTest::addColumn<QString>("url");
    QTest::addRow("empty") << "";
    QTest::addRow("blank") << "   ";
    QTest::addRow("other scheme") << "ftp://a.test/l.txt";
    QTest::addRow("capital scheme") << "HTTPS://a.test/l.txt";
    QTest::addRow("already there") << "__existing__";
}

void AdFilterServiceTest::addSubscriptionIgnores()
{
    QFETCH(QString, url);
    m_store->setBool(AdFilterService::seededKey(), true);
    auto service = makeService();
    awaitTask(service->initialize());
    const QString existing = m_server->url("/e.txt").toString();
    m_server->serve("/e.txt", ScriptedResponse::ok("||e.test^\n", "text/plain"));
    awaitTask(service->addSubscription(existing));
    QCOMPARE(m_server->requests().size(), 1);
    awaitTask(service->addSubscription(url == QLatin1StringView("__existing__") ? QStringLiteral(" ") + existing : url));
    QCOMPARE(service->subscriptions().size(), 1);
    QCOMPARE(m_server->requests().size(), 1);
}

void AdFilterServiceTest::allowlistNormalisesAndCoversSubdomains()
{
    auto service = makeService();
    QSignalSpy revisions(service.get(), &AdFilterService::revisionChanged);
    awaitTask(service->setAllowlisted(QStringLiteral("  WWW.Shop.Test "), true));
    awaitTask(service->setAllowlisted(QStringLiteral("a.test"), true));
    awaitTask(service->setAllowlisted(QStringLiteral("   "), true));
    QCOMPARE(revisions.size(), 2);
    QCOMPARE(service->allowlistedHosts(), (QStringList{QStringLiteral("a.test"), QStringLiteral("shop.test")}));
    QCOMPARE(m_store->getStringList(AdFilterService::allowlistKey()),
             std::optional<QStringList>({QStringLiteral("shop.test"), QStringLiteral("a.test")}));
    QVERIFY(service->isAllowlisted(QStringLiteral("shop.test")));
    QVERIFY(service->isAllowlisted(QStringLiteral("x.y.shop.test")));
    QVERIFY(service->isAllowlisted(QStringLiteral("WWW.SHOP.TEST")));
    QVERIFY(!service->isAllowlisted(QStringLiteral("myshop.test")));
    QVERIFY(!service->isAllowlisted(QString()));
    awaitTask(service->setAllowlisted(QStringLiteral("www.shop.test"), false));
    QVERIFY(!service->isAllowlisted(QStringLiteral("shop.test")));
}

void AdFilterServiceTest::blockingSwitches()
{
    auto service = makeService();
    bool navigation = false;
    service->setNavigationSwitch([&] { return navigation; });
    m_prefs->setAdBlockEnabled(true);
    QVERIFY(service->blockingEnabled());
    m_prefs->setAdBlockEnabled(false);
    QVERIFY(!service->blockingEnabled());
    navigation = true;
    QVERIFY(service->blockingEnabled());
}

void AdFilterServiceTest::customRulesComeFirstAndRebuild()
{
    m_store->setBool(AdFilterService::seededKey(), true);
    const QString url = m_server->url("/l.txt").toString();
    m_server->serve("/l.txt", ScriptedResponse::ok("||list.test^\n", "text/plain"));
    auto service = makeService();
    awaitTask(service->initialize());
    awaitTask(service->addSubscription(url));
    QCOMPARE(service->networkRuleCount(), 1);
    m_prefs->setCustomAdBlockFilters(
        {QStringLiteral("||custom.test^"), QStringLiteral("||custom.test^$script"), QStringLiteral("##.mine")});
    QTRY_COMPARE(service->networkRuleCount(), 3);
    // The host-only rules are held as their hosts, the user's first.
    QCOMPARE(service->blockedHosts(), QStringLiteral("custom.test\nlist.test\n"));
    QCOMPARE(service->networkRules().first().urlFilter, QStringLiteral("||custom.test^"));
    QCOMPARE(service->networkRules().first().id, 2);
    QCOMPARE(service->cosmeticRuleCount(), 1);
    // A disabled list takes no part; its file stays.
    awaitTask(service->setSubscriptionEnabled(url, false));
    QCOMPARE(service->networkRuleCount(), 2);
    QCOMPARE(service->blockedHosts(), QStringLiteral("custom.test\n"));
    QVERIFY(QFile::exists(AdFilterService::cacheFileFor(url)));
}

namespace {

QJsonObject ruleJson(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The request hook's whole rules (the lists' option-bound rules, exceptions and expressions with
// an extension's rules, ranked and capped together) are made on workers: with the lists by the
// rebuild, and again when the extension's rules or the switch change, the hook building nothing
// itself once they are handed over; until then it builds what it matches with, so no verdict is
// ever one of rules that no longer stand.
void AdFilterServiceTest::requestRulesAreMadeOnWorkers()
{
    m_store->setBool(AdFilterService::seededKey(), true);
    m_prefs->setAdBlockEnabled(true);
    m_prefs->setCustomAdBlockFilters({QStringLiteral("||img.test^$image"), QStringLiteral("@@||img.test/ok/$image"),
                                      QStringLiteral("/banner[0-9]+\\.gif/"), QStringLiteral("/track/*$script,domain=news.test")});
    UserScript extension{.id = QStringLiteral("crx_r"), .name = QStringLiteral("Rules")};
    extension.dnrRules = {ruleJson(R"({"id":1,"priority":1,"action":{"type":"block"},"condition":{"urlFilter":"/ext-a/"}})"),
                          // Outranks the lists' block of the same address.
                          ruleJson(R"({"id":2,"priority":5,"action":{"type":"allow"},"condition":{"urlFilter":"banner7.gif"}})")};
    QList<UserScript> entries = {extension};
    auto service = makeService();
    AdRequestFilter filter(*service);
    filter.setEntriesSource([&entries] { return entries; });
    awaitTask(service->initialize());
    QCOMPARE(service->networkRules().size(), 4);

    const QUrl page(QStringLiteral("https://news.test/"));
    const QString get = QStringLiteral("GET");
    const qint64 uiBuilds = DnrCompiler::uiThreadBuildCount();
    const qint64 uiMatchers = DnrMatcher::uiThreadBuildCount();
    struct Ask {
        const char *address;
        const char *type;
        bool blocked;
        bool blockedInPrivate;
    };
    // Each verdict in both profiles, with the hook building nothing.
    const auto verdicts = [&](const QList<Ask> &asks) {
        const qint64 builds = DnrCompiler::buildCount();
        const qint64 matchers = DnrMatcher::buildCount();
        for (const Ask &ask : asks) {
            const QUrl url(QString::fromLatin1(ask.address));
            const QString type = QString::fromLatin1(ask.type);
            if (filter.shouldBlock(url, type, get, page, false) != ask.blocked
                || filter.shouldBlock(url, type, get, page, true) != ask.blockedInPrivate) {
                qWarning() << "wrong verdict on" << url;
                return false;
            }
        }
        return DnrCompiler::buildCount() == builds && DnrMatcher::buildCount() == matchers;
    };
    const auto ready = [&filter] { return filter.rulesReady(false) && filter.rulesReady(true); };

    // The rebuild handed them over with the lists. The extension does not run in private tabs.
    QVERIFY(ready());
    QVERIFY(verdicts({{"https://img.test/a.png", "image", true, true},
                      {"https://img.test/ok/a.png", "image", false, false},
                      {"https://img.test/a.js", "script", false, false},
                      {"https://media.test/banner12.gif", "image", true, true},
                      {"https://media.test/banner7.gif", "image", false, true},
                      {"https://cdn.test/track/t.js", "script", true, true},
                      {"https://cdn.test/ext-a/x.js", "script", true, false},
                      {"https://cdn.test/ext-b/x.js", "script", false, false}}));

    // The extension's rules change: made anew on a worker, held here so that a request comes
    // before the hand-over; that request is matched with the rules as they now stand, built for it.
    struct Hold {
        std::mutex lock;
        std::condition_variable changed;
        QList<QThread *> workers;
        bool held = true;
    };
    auto hold = std::make_shared<Hold>();
    QThread *const ui = QThread::currentThread();
    platform::setOffThreadReadWatchForTests([hold, ui] {
        std::unique_lock lock(hold->lock);
        hold->workers << QThread::currentThread();
        hold->changed.notify_all();
        if (QThread::currentThread() != ui)
            hold->changed.wait(lock, [&] { return !hold->held; });
    });
    const auto release = [hold] {
        const std::lock_guard lock(hold->lock);
        hold->held = false;
        hold->changed.notify_all();
    };
    const auto workers = [hold] {
        const std::lock_guard lock(hold->lock);
        return hold->workers;
    };
    const auto cleared = qScopeGuard([release] {
        release();
        platform::setOffThreadReadWatchForTests({});
    });
    entries[0].dnrRules = {ruleJson(R"({"id":1,"priority":1,"action":{"type":"block"},"condition":{"urlFilter":"/ext-b/"}})")};
    entries[0].allowedInPrivate = true;
    filter.noteEntriesChanged();
    QTRY_COMPARE(workers().size(), 1);
    QVERIFY(workers().first() != ui);
    QVERIFY(!filter.rulesReady(false));
    QVERIFY(filter.shouldBlock(QUrl(QStringLiteral("https://cdn.test/ext-b/x.js")), QStringLiteral("script"), get, page, false));
    QCOMPARE(DnrCompiler::uiThreadBuildCount(), uiBuilds + 1);
    QCOMPARE(DnrMatcher::uiThreadBuildCount(), uiMatchers + 1);
    release();
    QTRY_VERIFY(ready());
    QVERIFY(verdicts({{"https://cdn.test/ext-a/x.js", "script", false, false},
                      {"https://cdn.test/ext-b/x.js", "script", true, true},
                      {"https://media.test/banner7.gif", "image", true, true},
                      {"https://img.test/a.png", "image", true, true}}));

    // Blocking off, then on again: made on a worker each time.
    m_prefs->setAdBlockEnabled(false);
    QTRY_VERIFY(ready());
    QVERIFY(verdicts({{"https://img.test/a.png", "image", false, false},
                      {"https://media.test/banner12.gif", "image", false, false},
                      {"https://cdn.test/ext-b/x.js", "script", true, true}}));
    m_prefs->setAdBlockEnabled(true);
    QTRY_VERIFY(ready());
    QVERIFY(verdicts({{"https://img.test/a.png", "image", true, true}, {"https://cdn.test/ext-b/x.js", "script", true, true}}));
    QVERIFY(std::none_of(workers().cbegin(), workers().cend(), [ui](QThread *t) { return t == ui; }));
    QCOMPARE(DnrCompiler::uiThreadBuildCount(), uiBuilds + 1);
    QCOMPARE(DnrMatcher::uiThreadBuildCount(), uiMatchers + 1);

    // A restart over the same home: handed over with the lists again.
    service.reset();
    service = makeService();
    AdRequestFilter restarted(*service);
    restarted.setEntriesSource([&entries] { return entries; });
    awaitTask(service->initialize());
    QVERIFY(restarted.rulesReady(false) && restarted.rulesReady(true));
    const qint64 builds = DnrCompiler::buildCount();
    QVERIFY(restarted.shouldBlock(QUrl(QStringLiteral("https://media.test/banner12.gif")), QStringLiteral("image"), get, page, true));
    QVERIFY(restarted.shouldBlock(QUrl(QStringLiteral("https://cdn.test/ext-b/x.js")), QStringLiteral("script"), get, page, false));
    QCOMPARE(DnrCompiler::buildCount(), builds);
    QCOMPARE(DnrCompiler::uiThreadBuildCount(), uiBuilds + 1);
    QCOMPARE(DnrMatcher::uiThreadBuildCount(), uiMatchers + 1);
}

// A request tells its rules current by the entries' revision alone: a change the source counts
// (before any note of it) is matched with the rules as they now stand, never with the old ones.
void AdFilterServiceTest::requestRulesFollowTheEntriesRevision()
{
    m_store->setBool(AdFilterService::seededKey(), true);
    m_prefs->setAdBlockEnabled(true);
    m_prefs->setCustomAdBlockFilters({QStringLiteral("||img.test^$image")});
    UserScript extension{.id = QStringLiteral("crx_v"), .name = QStringLiteral("Rules"), .allowedInPrivate = true};
    extension.dnrRules = {ruleJson(R"({"id":1,"priority":1,"action":{"type":"block"},"condition":{"urlFilter":"/ext-a/"}})")};
    QList<UserScript> entries = {extension};
    quint64 changes = 0;
    auto service = makeService();
    AdRequestFilter filter(*service);
    filter.setEntriesSource([&entries] { return entries; }, [&changes] { return changes; });
    awaitTask(service->initialize());
    QVERIFY(filter.rulesReady(false) && filter.rulesReady(true));
    const QUrl page(QStringLiteral("https://news.test/"));
    const QString get = QStringLiteral("GET");
    const QUrl a(QStringLiteral("https://cdn.test/ext-a/x.js"));
    const QUrl b(QStringLiteral("https://cdn.test/ext-b/x.js"));
    const QString script = QStringLiteral("script");
    QVERIFY(filter.shouldBlock(a, script, get, page, false));
    QVERIFY(!filter.shouldBlock(b, script, get, page, true));

    // The extension's rules change and the source counts it; nothing has noted it yet.
    entries[0].dnrRules = {ruleJson(R"({"id":1,"priority":1,"action":{"type":"block"},"condition":{"urlFilter":"/ext-b/"}})")};
    ++changes;
    QVERIFY(!filter.rulesReady(false) && !filter.rulesReady(true));
    for (const bool inPrivate : {false, true}) {
        QVERIFY(!filter.shouldBlock(a, script, get, page, inPrivate));
        QVERIFY(filter.shouldBlock(b, script, get, page, inPrivate));
    }
    // Switched off: the same.
    entries[0].enabled = false;
    ++changes;
    QVERIFY(!filter.shouldBlock(b, script, get, page, false));
    QVERIFY(filter.shouldBlock(QUrl(QStringLiteral("https://img.test/a.png")), QStringLiteral("image"), get, page, false));
    // Noted (as the store's event does): made on a worker and handed over for the rules as they stand.
    filter.noteEntriesChanged();
    QTRY_VERIFY(filter.rulesReady(false) && filter.rulesReady(true));
    const qint64 builds = DnrCompiler::buildCount();
    QVERIFY(!filter.shouldBlock(b, script, get, page, false));
    QVERIFY(filter.shouldBlock(QUrl(QStringLiteral("https://img.test/a.png")), QStringLiteral("image"), get, page, true));
    QCOMPARE(DnrCompiler::buildCount(), builds);
}

// Lists that guard the local network ("||localhost^", "||127.0.0.1^") stop what they name, but never
// what the program's own pages (the extensions' origins under ".localhost" among them) load from its
// own servers while they listen. A web page's requests to those servers stay with the lists.
void AdFilterServiceTest::ownLocalOriginsPassEveryList()
{
    m_store->setBool(AdFilterService::seededKey(), true);
    m_prefs->setAdBlockEnabled(true);
    m_prefs->setCustomAdBlockFilters({QStringLiteral("||localhost^"), QStringLiteral("||127.0.0.1^"), QStringLiteral("/panel.js")});
    auto service = makeService();
    AdRequestFilter filter(*service);
    awaitTask(service->initialize());
    platform::LoopbackHttpServer own;
    QVERIFY(own.listen());
    platform::LoopbackHttpServer closed;
    QVERIFY(closed.listen());
    const int ownPort = own.port();
    const int closedPort = closed.port();
    closed.close();
    const QString id = QString(32, u'b');
    const QString ownPage = QStringLiteral("http://%1.localhost:%2/panel.html").arg(id).arg(ownPort);
    struct Row {
        const char *name;
        QString address;
        QString page;
        bool blocked;
    };
    const QList<Row> rows = {
        {"an extension's origin, from its page", ownPage, ownPage, false},
        {"an extension's script a rule names", QStringLiteral("http://%1.localhost:%2/panel.js").arg(id).arg(ownPort), ownPage, false},
        {"the server's own address", QStringLiteral("http://127.0.0.1:%1/x").arg(ownPort), ownPage, false},
        {"localhost at that port", QStringLiteral("http://LOCALHOST:%1/x").arg(ownPort), ownPage, false},
        {"an extension's origin in capitals", QStringLiteral("http://%1.LocalHost:%2/").arg(id.toUpper()).arg(ownPort), ownPage, false},
        {"an extension's origin with no page", QStringLiteral("http://%1.localhost:%2/panel.js").arg(id).arg(ownPort), QString(), false},
        {"the server, from an internal page", QStringLiteral("http://127.0.0.1:%1/x").arg(ownPort), QStringLiteral("corvane://settings/"), false},
        {"the server, from a web page", QStringLiteral("http://127.0.0.1:%1/x").arg(ownPort), QStringLiteral("https://news.test/"), true},
        {"localhost, from a web page", QStringLiteral("http://localhost:%1/x").arg(ownPort), QStringLiteral("https://news.test/"), true},
        {"an extension's origin, from a web page", QStringLiteral("http://%1.localhost:%2/panel.html").arg(id).arg(ownPort), QStringLiteral("https://news.test/"), true},
        {"the server, from a web page on this machine", QStringLiteral("http://127.0.0.1:%1/x").arg(ownPort), QStringLiteral("http://127.0.0.2:%1/").arg(ownPort), true},
        {"another loopback address at that port", QStringLiteral("http://127.0.0.2:%1/panel.js").arg(ownPort), ownPage, true},
        {"the IPv6 loopback at that port", QStringLiteral("http://[::1]:%1/panel.js").arg(ownPort), ownPage, true},
        {"another port under .localhost", QStringLiteral("http://%1.localhost:%2/").arg(id).arg(ownPort == 65535 ? 1 : ownPort + 1), ownPage, true},
        {"a server of the program that closed", QStringLiteral("http://%1.localhost:%2/").arg(id).arg(closedPort), ownPage, true},
        {"localhost without a port", QStringLiteral("http://localhost/x"), ownPage, true},
        {"https at that port", QStringLiteral("https://127.0.0.1:%1/x").arg(ownPort), ownPage, true},
        {"another host at that port", QStringLiteral("http://router.lan:%1/panel.js").arg(ownPort), ownPage, true},
        {"a web address", QStringLiteral("https://cdn.test/panel.js"), ownPage, true},
    };
    // Every row is tried, so a failure names all the rows that break.
    QStringList wrong;
    for (const Row &row : rows) {
        for (const bool inPrivate : {false, true}) {
            if (filter.shouldBlock(QUrl(row.address), QStringLiteral("script"), QStringLiteral("GET"), QUrl(row.page), inPrivate) != row.blocked)
                wrong.append(QStringLiteral("%1 (%2 from \"%3\", %4): blocked is not %5")
                                 .arg(QString::fromLatin1(row.name), row.address, row.page,
                                      inPrivate ? QStringLiteral("private") : QStringLiteral("ordinary"))
                                 .arg(row.blocked));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

QTEST_GUILESS_MAIN(AdFilterServiceTest)
void AdFilterServiceTest::hostRulesHeldAsHostsBlockAsRulesDo_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("blocked");
    const QString script = QStringLiteral("script");
    QTest::newRow("the host") << "https://ads.test/x.js" << script << true;
    QTest::newRow("a subdomain") << "https://a.b.ads.test/x.js" << script << true;
    QTest::newRow("written in capitals in the list") << "http://tracker.test:8080/p" << script << true;
    QTest::newRow("the exception's host") << "https://ok.ads.test/x.js" << script << false;
    QTest::newRow("under the exception's host") << "https://cdn.ok.ads.test/x.js" << script << false;
    QTest::newRow("a longer name ending alike") << "https://notads.test/x.js" << script << false;
    QTest::newRow("the host as a label of another") << "https://ads.test.example/x.js" << script << false;
    QTest::newRow("the host in the path") << "https://example.test/ads.test/x.js" << script << false;
    QTest::newRow("an option-bound rule, its type") << "https://img.test/a.png" << QStringLiteral("image") << true;
    QTest::newRow("an option-bound rule, another type") << "https://img.test/a.js" << script << false;
    QTest::newRow("the host with a final dot") << "https://ads.test./x.js" << script << true;
    QTest::newRow("a subdomain in capitals with a final dot") << "https://a.ADS.Test./x.js" << script << true;
    QTest::newRow("the exception's host with a final dot") << "https://ok.ads.test./x.js" << script << false;
    QTest::newRow("an option-bound rule's host with a final dot") << "https://img.test./a.png" << QStringLiteral("image") << true;
    QTest::newRow("a host listed with its final dot") << "https://dotted.test/x.js" << script << true;
    QTest::newRow("a host listed with its final dot, asked with it") << "https://cdn.dotted.test./x.js" << script << true;
    QTest::newRow("a hosts-file line") << "https://hosts-file.test/x" << script << false;
    QTest::newRow("an option-bound rule's exception") << "https://img.test/ok/a.png" << QStringLiteral("image") << false;
    QTest::newRow("a regular expression") << "https://media.test/banner12.gif" << QStringLiteral("image") << true;
    QTest::newRow("a regular expression, no digits") << "https://media.test/banner.gif" << QStringLiteral("image") << false;
}

// Rules that name a host alone are held as their hosts, not as rules; a request to the host or
// under it is still blocked, an exception still wins, and every address gets the verdict the
// rules themselves give, fetched or read again after a restart.
void AdFilterServiceTest::hostRulesHeldAsHostsBlockAsRulesDo()
{
    QFETCH(QString, address);
    QFETCH(QString, type);
    QFETCH(bool, blocked);
    const QStringList lines = {QStringLiteral("||ads.test^"), QStringLiteral("||Tracker.Test^"),
                               QStringLiteral("@@||ok.ads.test^"), QStringLiteral("||img.test^$image"),
                               QStringLiteral("0.0.0.0 hosts-file.test"), QStringLiteral("||ads.test^"),
                               QStringLiteral("||dotted.test.^"), QStringLiteral("@@||img.test/ok/$image"),
                               QStringLiteral("/banner[0-9]+\\.gif/")};
    m_store->setBool(AdFilterService::seededKey(), true);
    m_prefs->setAdBlockEnabled(true);
    const QString url = m_server->url("/hosts.txt").toString();
    m_server->serve("/hosts.txt", ScriptedResponse::ok(lines.join(QLatin1Char('\n')).toUtf8(), "text/plain"));
    const QUrl page(QStringLiteral("https://page.test/"));

    // The same lines as rules, each a rule of its own.
    DnrCompiler::invalidate();
    const DnrMatcher rules(DnrCompiler::compile({}, rulesOf(lines, 0).network));
    QCOMPARE(rules.match(QUrl(address), type, QStringLiteral("GET"), page.host()) != DnrMatcher::Verdict::Allow, blocked);

    for (const bool restarted : {false, true}) {
        auto service = makeService();
        awaitTask(service->initialize());
        if (!restarted)
            awaitTask(service->addSubscription(url));
        DnrCompiler::invalidate();
        AdRequestFilter filter(*service);
        // The hosts were looked up, and the other rules compiled, ranked and indexed, on the
        // rebuild's worker and handed over with the lists; the request only matches with them.
        QVERIFY(service->hostLookup() && !service->hostLookup()->builtOnUiThread());
        QVERIFY(filter.rulesReady(false));
        QVERIFY(filter.rulesReady(true));
        const qint64 lookups = HostLookup::buildCount();
        const qint64 builds = DnrCompiler::buildCount();
        const qint64 matchers = DnrMatcher::buildCount();
        QCOMPARE(filter.shouldBlock(QUrl(address), type, QStringLiteral("GET"), page, false), blocked);
        QCOMPARE(filter.shouldBlock(QUrl(address), type, QStringLiteral("GET"), page, true), blocked);
        QCOMPARE(HostLookup::buildCount(), lookups);
        QCOMPARE(DnrCompiler::buildCount(), builds);
        QCOMPARE(DnrMatcher::buildCount(), matchers);
        // Every rule counted; the four that name a host alone held as their hosts.
        QCOMPARE(service->networkRuleCount(), 9);
        QCOMPARE(service->blockedHosts(), QStringLiteral("ads.test\ntracker.test\nads.test\ndotted.test\n"));
        QCOMPARE(service->networkRules().size(), 5);
    }
}

// Hiding by a selector alone is held as the selector, not as a rule: a page's names get the same
// selectors, in the same order, as from the rules themselves.
void AdFilterServiceTest::plainHidingHeldAsSelectorsHidesAsRulesDo()
{
    const QStringList lines = {QStringLiteral("##.ad"), QStringLiteral("##div.ad"), QStringLiteral("##.solo"),
                               QStringLiteral("##a.ad"), QStringLiteral("shop.test##.ad"), QStringLiteral("#@#div.ad"),
                               QStringLiteral("##.ad"), QStringLiteral("##p > .ad"), QStringLiteral("##span")};
    m_store->setBool(AdFilterService::seededKey(), true);
    auto service = makeService();
    awaitTask(service->initialize());
    m_prefs->setCustomAdBlockFilters(lines);
    QTRY_COMPARE(service->cosmeticRuleCount(), lines.size());

    AdFilterService asRules(m_http, m_store.get(), m_prefs.get());
    asRules.applyCosmeticIndex(buildCosmeticIndex(rulesOf(lines, 0).cosmetic));
    const QStringList names = {QStringLiteral(".ad"), QStringLiteral("span"), QStringLiteral(".solo"), QStringLiteral(".none")};
    const QStringList expected = {QStringLiteral(".ad"), QStringLiteral("a.ad"), QStringLiteral("p > .ad"), QStringLiteral("span"),
                                  QStringLiteral(".solo")};
    QCOMPARE(asRules.cosmeticSelectorsFor(QStringLiteral("page.test"), names), expected);
    QCOMPARE(service->cosmeticSelectorsFor(QStringLiteral("page.test"), names), expected);
    for (const QString &host : {QStringLiteral("page.test"), QStringLiteral("shop.test")})
        QCOMPARE(service->cosmeticHostCssFor(host), asRules.cosmeticHostCssFor(host));
}

// What the request filter does with an address: lets it through, blocks it by a host of its host
// list, or by a rule.
enum ListVerdict : int { Allowed,
                         ByHost,
                         ByRule };

void AdFilterServiceTest::listFormsBlockWhatTheyName_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("address"); // "{loopback}": this test's own server on 127.0.0.1
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("verdict");
    const QString script = QStringLiteral("script");
    const QString image = QStringLiteral("image");
    const QString page = QStringLiteral("https://page.test/");
    const auto sl = [](std::initializer_list<const char *> lines) {
        QStringList out;
        for (const char *line : lines)
            out.append(QString::fromUtf8(line));
        return out;
    };
    struct Row {
        const char *name;
        QStringList lines;
        const char *address;
        int verdict;
    };
    const QStringList leadingDot = sl({"||.ads.test^"});
    const QStringList leadingDotTyped = sl({"||.typed.test^$script"});
    const QStringList international = sl({"||Bücher.example^", "||пример.рф^$script", "||xn--bcher-kva.de^"});
    // A hosts file is not a filter list: each of its lines is read as a pattern with a blank in it.
    const QStringList hosts = sl({"# A hosts file", "127.0.0.1 localhost", "0.0.0.0 ads.test", "127.0.0.1\tTracker.Test.   # a note",
                                  "0.0.0.0 one.test two.test", ":: six.test"});
    const QStringList hostile = sl({"||^", "||.^", "||..ads.test^", "||.^$script", "0.0.0.0 .", "0.0.0.0 ..test"});
    const Row rows[] = {
        {"leading dot: the host", leadingDot, "https://ads.test/x.js", ByHost},
        {"leading dot: under the host", leadingDot, "https://a.b.ads.test/x.js", ByHost},
        {"leading dot: a longer name ending alike", leadingDot, "https://notads.test/x.js", Allowed},
        {"leading dot with a type: under the host", leadingDotTyped, "https://cdn.typed.test/x.js", ByRule},
        {"leading dot with a type: the host", leadingDotTyped, "https://typed.test/x.js", ByRule},
        {"international: written as the list writes it", international, "https://bücher.example/x.js", ByHost},
        {"international: in capitals", international, "https://BÜCHER.example/x.js", ByHost},
        {"international: its ASCII form", international, "https://xn--bcher-kva.example/x.js", ByHost},
        {"international: under it", international, "https://cdn.bücher.example/x.js", ByHost},
        {"international: the name without its accent", international, "https://bucher.example/x.js", Allowed},
        {"international with a type", international, "https://пример.рф/a.js", ByRule},
        {"international with a type, under it", international, "https://cdn.пример.рф/a.js", ByRule},
        {"listed in ASCII form, asked in Unicode", international, "https://bücher.de/x.js", ByHost},
        {"hosts: zeros", hosts, "https://ads.test/x.js", Allowed},
        {"hosts: loopback, capitals, final dot, note", hosts, "https://tracker.test/p", Allowed},
        {"hosts: the second of two names", hosts, "https://two.test/p", Allowed},
        {"hosts: IPv6 unspecified", hosts, "https://six.test/p", Allowed},
        {"hosts: the program's loopback server", hosts, "{loopback}/stream", Allowed},
        {"hosts: localhost", hosts, "http://localhost:17891/x.js", Allowed},
        {"hostile: an ordinary host", hostile, "https://ads.test/x.js", Allowed},
        {"hostile: the loopback server", hostile, "{loopback}/stream", Allowed},
        {"hostile: the IPv6 loopback", hostile, "http://[::1]:17891/x.js", Allowed},
        {"hostile: an IPv6 address", hostile, "https://[2001:db8::1]/x.js", Allowed},
        {"hostile: a host with a final dot", hostile, "https://ads.test./x.js", Allowed},
    };
    for (const Row &row : rows)
        QTest::addRow("%s", row.name) << row.lines << QString::fromUtf8(row.address) << page << script << row.verdict;
    const QStringList typed = sl({"||.typed.test^$script"});
    QTest::addRow("leading dot with a type: another type") << typed << "https://cdn.typed.test/a.png" << page << image << int(Allowed);
    const QStringList byPage = sl({"||ads.test^$domain=Bücher.de"});
    QTest::addRow("international page domain: that page") << byPage << "https://ads.test/x.js"
                                                          << "https://bücher.de/" << script << int(ByRule);
    QTest::addRow("international page domain: its ASCII form")
        << byPage << "https://ads.test/x.js"
        << "https://xn--bcher-kva.de/a" << script << int(ByRule);
    QTest::addRow("international page domain: another page") << byPage << "https://ads.test/x.js" << page << script << int(Allowed);
}

// Forms of ordinary lists block the hosts they name: "||.host^", a host written in its own script.
// The request filter of the program gives each address the same verdict as the lines read as
// rules, fetched and after a restart; and what names no host blocks nothing (above all not the
// program's own loopback services), nor do a hosts file's lines.
void AdFilterServiceTest::listFormsBlockWhatTheyName()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, address);
    QFETCH(QString, page);
    QFETCH(QString, type);
    QFETCH(int, verdict);
    const bool blocked = verdict != Allowed;
    address.replace(QStringLiteral("{loopback}"), m_server->url("/").toString(QUrl::StripTrailingSlash));
    const QUrl url(address);
    QVERIFY2(url.isValid(), qPrintable(address));
    // A rule every list holds: the list was read.
    lines.append(QStringLiteral("||sentinel.test^"));
    m_store->setBool(AdFilterService::seededKey(), true);
    m_prefs->setAdBlockEnabled(true);
    const QString list = m_server->url("/list.txt").toString();
    m_server->serve("/list.txt", ScriptedResponse::ok(lines.join(QLatin1Char('\n')).toUtf8(), "text/plain"));

    DnrCompiler::invalidate();
    const DnrMatcher rules(DnrCompiler::compile({}, rulesOf(lines, 0).network));
    // The page host as the program shows it (international names in Unicode).
    const DnrMatcher::Verdict asRules = rules.match(url, type, QStringLiteral("GET"), QUrl(page).host());
    // A rule that names a host and nothing else is held as its host, whatever form it was written in.
    QCOMPARE(int(asRules), int(verdict == ByHost   ? DnrMatcher::Verdict::BlockedByHost
                               : verdict == ByRule ? DnrMatcher::Verdict::BlockedByRule
                                                   : DnrMatcher::Verdict::Allow));

    for (const bool restarted : {false, true}) {
        auto service = makeService();
        awaitTask(service->initialize());
        if (!restarted)
            awaitTask(service->addSubscription(list));
        DnrCompiler::invalidate();
        AdRequestFilter filter(*service);
        QVERIFY(filter.shouldBlock(QUrl(QStringLiteral("https://sentinel.test/x.js")), type, QStringLiteral("GET"), QUrl(page)));
        QSignalSpy reports(&filter, &AdRequestFilter::requestBlocked);
        QCOMPARE(filter.shouldBlock(url, type, QStringLiteral("GET"), QUrl(page), false), blocked);
        if (blocked)
            QCOMPARE(reports.takeFirst().at(2).toBool(), verdict == ByHost);
    }
}

// What a row asks of the service for its page.
enum HostAsk : int { HidesInPage,     // the page's hiding style sheet holds the selector
                     OffersGeneric,   // the page is offered the generic selector for its name
                     BlocksRequest }; // the request filter stops "https://ads.test/x.js" from the page

void AdFilterServiceTest::hostNamesMatchInEveryWrittenForm_data()
{
    QTest::addColumn<QString>("allow"); // a host the user allowlists, or none
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("ask");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("expected");
    struct Row {
        const char *name;
        const char *allow;
        const char *page;
        HostAsk ask;
        const char *selector;
        bool expected;
    };
    const Row rows[] = {
        // Qt shows the host of some endings (".de", ".net") in Unicode, of others (".example") in ASCII.
        {"hiding domain: the page as the address bar shows it", "", "https://bücher.de/", HidesInPage, ".idn-ad", true},
        {"hiding domain: the page in ASCII form", "", "https://xn--bcher-kva.de/", HidesInPage, ".idn-ad", true},
        {"hiding domain: under it, in capitals, final dot", "", "https://CDN.BÜCHER.de./", HidesInPage, ".idn-ad", true},
        {"hiding domain: the name without its accent", "", "https://bucher.de/", HidesInPage, ".idn-ad", false},
        {"hiding domain: a page shown in ASCII form", "", "https://bücher.example/", HidesInPage, ".idn-example", true},
        {"hiding domain written in ASCII capitals", "", "https://bücher.de/", HidesInPage, ".ascii-ad", true},
        {"hiding domain: an excluded international page", "", "https://bücher.localhost/", HidesInPage, ".ex-ad", false},
        {"hiding domain: excluded, another page", "", "https://other.test/", HidesInPage, ".ex-ad", true},
        {"hiding exception: an international page", "", "https://bücher.example/", OffersGeneric, ".gen-ex", false},
        {"hiding exception: another page", "", "https://other.test/", OffersGeneric, ".gen-ex", true},
        {"generichide: the host", "", "https://bücher.test/", OffersGeneric, ".gen", false},
        {"generichide: under it, in ASCII form", "", "https://cdn.xn--bcher-kva.test/", OffersGeneric, ".gen", false},
        {"generichide: the name without its accent", "", "https://bucher.test/", OffersGeneric, ".gen", true},
        {"generichide written in ASCII form", "", "https://bücher.net/", OffersGeneric, ".gen", false},
        {"generichide by page domain", "", "https://bücher.invalid/", OffersGeneric, ".gen", false},
        {"elemhide: the host with a final dot", "", "https://bücher.org./", OffersGeneric, ".gen", false},
        {"allowlist: the page as listed", "bücher.de", "https://bücher.de/", BlocksRequest, "", false},
        {"allowlist: the page in ASCII form", "bücher.de", "https://xn--bcher-kva.de/", BlocksRequest, "", false},
        {"allowlist: a page shown in ASCII form", "bücher.example", "https://bücher.example/", BlocksRequest, "", false},
        {"allowlist: listed in ASCII capitals", "XN--BCHER-KVA.DE", "https://bücher.de/", BlocksRequest, "", false},
        {"allowlist: listed with a final dot, a page under it", "Bücher.de.", "https://cdn.bücher.de./", BlocksRequest, "", false},
        {"allowlist: the name without its accent", "bücher.de", "https://bucher.de/", BlocksRequest, "", true},
    };
    for (const Row &row : rows)
        QTest::addRow("%s", row.name) << QString::fromUtf8(row.allow) << QString::fromUtf8(row.page) << int(row.ask)
                                      << QString::fromUtf8(row.selector) << row.expected;
}

// A host is the same host however a list, the user or the address writes it: in its own script or
// in ASCII form, in capitals, with a final dot. Element hiding domains, hiding exceptions and the
// allowlist find the page's host in each form, from a fetched list, and after a restart.
void AdFilterServiceTest::hostNamesMatchInEveryWrittenForm()
{
    QFETCH(QString, allow);
    QFETCH(QString, page);
    QFETCH(int, ask);
    QFETCH(QString, selector);
    QFETCH(bool, expected);
    const QStringList lines = {QString::fromUtf8("bücher.de##.idn-ad"),
                               QString::fromUtf8("bücher.example##.idn-example"),
                               QStringLiteral("XN--BCHER-KVA.DE##.ascii-ad"),
                               QString::fromUtf8("~bücher.localhost##.ex-ad"),
                               QStringLiteral("##.gen-ex"),
                               QString::fromUtf8("bücher.example#@#.gen-ex"),
                               QStringLiteral("##.gen"),
                               QString::fromUtf8("@@||bücher.test^$generichide"),
                               QStringLiteral("@@||XN--BCHER-KVA.net^$generichide"),
                               QString::fromUtf8("@@||x.test^$generichide,domain=Bücher.invalid"),
                               QString::fromUtf8("@@||bücher.org^$elemhide"),
                               QStringLiteral("||ads.test^")};
    m_store->setBool(AdFilterService::seededKey(), true);
    m_prefs->setAdBlockEnabled(true);
    const QString list = m_server->url("/names.txt").toString();
    m_server->serve("/names.txt", ScriptedResponse::ok(lines.join(QLatin1Char('\n')).toUtf8(), "text/plain"));
    // The page's host as the program hands it over, which for these endings is in Unicode.
    const QUrl pageUrl(page);
    const QString host = pageUrl.host();

    for (const bool restarted : {false, true}) {
        auto service = makeService();
        awaitTask(service->initialize());
        if (!restarted) {
            awaitTask(service->addSubscription(list));
            if (!allow.isEmpty())
                awaitTask(service->setAllowlisted(allow, true));
        }
        QCOMPARE(service->cosmeticRuleCount(), 7);
        switch (ask) {
        case HidesInPage:
            QCOMPARE(service->cosmeticHostCssFor(host).contains(selector), expected);
            QCOMPARE(service->cosmeticCssFor(host).contains(selector), expected);
            break;
        case OffersGeneric:
            QCOMPARE(service->cosmeticSelectorsFor(host, {selector}).contains(selector), expected);
            break;
        default: {
            DnrCompiler::invalidate();
            AdRequestFilter filter(*service);
            QCOMPARE(service->isAllowlisted(host), !expected);
            QCOMPARE(filter.shouldBlock(QUrl(QStringLiteral("https://ads.test/x.js")), QStringLiteral("script"),
                                        QStringLiteral("GET"), pageUrl, false),
                     expected);
        }
        }
    }
}

#include "adfilterservicetest.moc"
