/*
 * Builds a table of sync steps, each a coroutine over the same bundle of services, and runs each
 * row twice against one loopback cloud: first for an anonymous user, then for a provider account.
 * The services share one preferences store, seeded with data before the runs, and one sign-in
 * state and policy, both held by the cloud. The request counts are never reset between the two
 * runs, so the second check means something only because the first found zero.
 */
#include "audio/audiourlservice.h"
#include "extensions/extensionthemeservice.h"
#include "accounts/browsersyncservice.h"
#include "accounts/sitestoreservice.h"
#include "app/startupsteps.h"
#include "downloads/centraldownloadmanager.h"
#include "library/playhistoryservice.h"
#include "filtering/userscriptservice.h"
#include "downloadsui/linkstorageservice.h"
#include "audio/audioartworkservice.h"
#include "library/install.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/prefsstore.h"
#include "support/fakedesktop.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/loopbackcloud.h"
#include "support/videoplaylistsofatest.h"
#include "support/queueservices.h"
#include "webview/browsersettingsservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <functional>

using namespace corvane;
using namespace Qt::StringLiterals;
using testsupport::awaitTask;

namespace {

// The syncs as the program makes them, which a step runs through.
struct Syncs {
    accounts::BrowserSyncService &browsing;
    library::MediaSyncService &media;
    downloadsui::LinkStorageService &links;
    // Who is signed in, as the program's cloud clients say.
    const platform::CloudAuth &auth;
};
using SyncStep = std::function<QCoro::Task<>(Syncs)>;

// Turns a task with a bool result into one without, so that it fits a step. The result is dropped
// on purpose: the server's request counts decide the test, whatever a sync reports. The task is
// taken by value and so lives in this coroutine's frame until it ends.
QCoro::Task<> quietly(QCoro::Task<bool> task) { co_await std::move(task); }

using Step = QCoro::Task<bool> (library::MediaSyncService::*)();
// The pull starts only once the push has ended, and runs even if the push returned false, so both
// directions are tried in each run.
QCoro::Task<> pushThenPull(library::MediaSyncService &sync, Step push, Step pull)
{
    co_await quietly((sync.*push)());
    co_await quietly((sync.*pull)());
}

using BrowsingStep = QCoro::Task<bool> (accounts::BrowserSyncService::*)();
QCoro::Task<> browsingPushThenPull(accounts::BrowserSyncService &sync, BrowsingStep push, BrowsingStep pull)
{
    co_await quietly((sync.*push)());
    co_await quietly((sync.*pull)());
}

// The preferences hold these lists as JSON text: an array of one object {"a": 1} becomes
// [{"a":1}].
QString compact(const QJsonArray &array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }

} // namespace

// Lets a SyncStep be stored in the test table and fetched from it; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(SyncStep)

// Every sync path with the stores as the program installs them, over the loopback cloud: while the
// account is anonymous none of them sends a single request (its screens say no data leaves the
// device); the same step with a provider account does reach the cloud.
class CloudSyncPrivacyTest : public QObject {
    Q_OBJECT
private slots:
    // Points the standard paths at Qt's test locations before a service is made, away from the
    // user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void anonymousAccountMakesNoRequest_data();
    void anonymousAccountMakesNoRequest();
};

void CloudSyncPrivacyTest::anonymousAccountMakesNoRequest_data()
{
    // A value streamed into a row must have exactly the column's type, which is why the lambdas
    // are wrapped in SyncStep.
    QTest::addColumn<SyncStep>("step");
    using accounts::BrowserSyncService;
    using library::MediaSyncService;
    // The returned lambda is no coroutine itself: it copies the two member pointers into
    // pushThenPull's frame, so nothing refers to its captures once it has returned.
    const auto both = [](Step push, Step pull) -> SyncStep { return [push, pull](Syncs syncs) { return pushThenPull(syncs.media, push, pull); }; };
    const auto browsing = [](BrowsingStep push, BrowsingStep pull) -> SyncStep {
        return [push, pull](Syncs syncs) { return browsingPushThenPull(syncs.browsing, push, pull); };
    };
    QTest::addRow("bookmarks") << browsing(&BrowserSyncService::pushBookmarks, &BrowserSyncService::pullBookmarks);
    QTest::addRow("history") << browsing(&BrowserSyncService::pushHistory, &BrowserSyncService::pullHistory);
    QTest::addRow("site store") << browsing(&BrowserSyncService::pushSiteStore, &BrowserSyncService::pullSiteStore);
    QTest::addRow("browsing data, all") << browsing(&BrowserSyncService::pushAll, &BrowserSyncService::pullAll);
    QTest::addRow("saved link added") << SyncStep([](Syncs syncs) -> QCoro::Task<> {
        // The link is added before the list is read, so that the upload has a link to carry.
        co_await syncs.links.add(u"https://saved.test/"_s, u"Saved"_s);
        co_await syncs.links.syncToFirestore(downloadsui::LinkStorageService::getAll().value());
    });
    QTest::addRow("saved links pull") << SyncStep([](Syncs syncs) -> QCoro::Task<> {
        // Needs a signed-in user, since currentUser() is dereferenced; the test signs one in
        // before each run. An anonymous user's id is handed over here too, so the service can't
        // count on its caller to hold it back.
        const QString uid = syncs.auth.currentUser()->uid;
        co_await syncs.links.syncFromFirestore(uid);
    });
    QTest::addRow("playlists") << both(&MediaSyncService::pushVideoPlaylists, &MediaSyncService::pullVideoPlaylists);
    QTest::addRow("audio library") << both(&MediaSyncService::pushLibrary, &MediaSyncService::pullLibrary);
    QTest::addRow("play history") << both(&MediaSyncService::pushPlayHistory, &MediaSyncService::pullPlayHistory);
    QTest::addRow("media sync, all") << both(&MediaSyncService::pushAll, &MediaSyncService::pullAll);
    QTest::addRow("account sync peers") << SyncStep([](Syncs syncs) -> QCoro::Task<> {
        const QString uid = syncs.auth.currentUser()->uid;
        // The peers are reached through the browsing sync, which took them over by move.
        accounts::CloudSyncPeers &peers = syncs.browsing.peers();
        co_await peers.syncSavedLinks(uid);
        co_await quietly(peers.mediaPullAll());
        co_await quietly(peers.mediaPushAll());
        co_await peers.mediaPushLibrary();
        co_await peers.mediaPushPlayHistory();
    });
}

void CloudSyncPrivacyTest::anonymousAccountMakesNoRequest()
{
    QFETCH(SyncStep, step);
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    platform::PrefsStore prefs;
    // Has to come before the services below that are built from PrefsStore::instance().
    platform::PrefsStore::setInstance(&prefs);
    // The extension store has a test of its own; here it stays out.
    prefs.setBool(u"sync_toggle_extensions"_s, false);
    // Something of every kind to send.
    prefs.setString(u"bookmarks"_s, compact({QJsonObject{{u"url"_s, u"https://bookmark.test/"_s}, {u"title"_s, u"B"_s}}}));
    prefs.setString(u"history"_s, compact({QJsonObject{{u"url"_s, u"https://visit.test/"_s},
                                                       {u"timestamp"_s, u"2024-06-10T14:03:22.000"_s}}}));
    accounts::SiteStoreService siteStore(&prefs, nullptr, &cloud.policy);
    awaitTask(siteStore.addCategory(u"News"_s));
    testsupport::VideoPlaylistsOfATest playlists;
    *playlists.playlists = QJsonArray{QJsonObject{{u"id"_s, u"p1"_s}, {u"name"_s, u"Cats"_s}}};
    const auto installed = library::install(prefs, playlists.sync(), {.auth = cloud.auth.get(), .docs = cloud.docs.get(), .policy = &cloud.policy});
    installed->library.toggleFavourite(audio::LibraryTrack::youtube(u"v1"_s, u"Song"_s));
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    filtering::UserScriptService scripts(testsupport::quietHttp(), cloud.docs.get());
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    downloadsui::LinkStorageService savedLinks(cloud.docs.get());
    // The browsing data's sync with the peers the program hands it, and the site store the accounts' install adds.
    accounts::CloudSyncPeers peers = app::cloudSyncPeers(scripts, installed->sync, savedLinks);
    // Set before the peers are moved into the sync on the next line; a later change to this local
    // would not reach it.
    peers.siteStore = &siteStore;
    accounts::BrowserSyncService sync(cloud.docs.get(), std::move(peers));
    const app::StartupParts startParts{.accounts = {.sync = &sync, .auth = cloud.auth.get()}};
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    // Runs before anyone signs in, with the server already counting, so document requests from
    // startup would fail the zero check as well.
    awaitTask(steps.initCloudApp());

    const QString anonymous = cloud.signInAnonymously();
    QVERIFY(!anonymous.isEmpty());
    // The user has an id, yet the policy gives none to sync under: this is the anonymous case, not
    // the signed-out one.
    QVERIFY(!cloud.policy.syncUid());
    // Adds up single reads, writes and queries since the server started: one get and two commits
    // make 3.
    const auto documentRequests = [&cloud] {
        return cloud.server.requestCount(u"get"_s) + cloud.server.requestCount(u"commit"_s)
               + cloud.server.requestCount(u"runQuery"_s);
    };
    awaitTask(step({.browsing = sync, .media = installed->sync, .links = savedLinks, .auth = *cloud.auth}));
    QCOMPARE(documentRequests(), 0);
    // On failure this names the documents that were touched, which a bare count can't.
    QCOMPARE(cloud.server.documentPaths(), QStringList());

    // The same step for a provider account does reach the cloud.
    const QString provider = cloud.signInWithProvider();
    QCOMPARE(cloud.policy.syncUid(), std::optional<QString>(provider));
    awaitTask(step({.browsing = sync, .media = installed->sync, .links = savedLinks, .auth = *cloud.auth}));
    // Waits for the count to rise from the zero checked above, so a request that arrives a little
    // late still counts.
    QTRY_VERIFY(documentRequests() > 0);

    // The store is a local of this function, so the global pointer is cleared before it goes; the
    // next row installs its own.
    platform::PrefsStore::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(CloudSyncPrivacyTest)
#include "cloudsyncprivacytest.moc"
