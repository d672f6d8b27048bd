#include "library/install.h"
#include "audio/nowplayingart.h"
#include "library/libraryservice.h"
#include "library/mediasyncservice.h"
#include "platform/clock.h"
#include "platform/cloudauth.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/clouddocs.h"
#include "platform/datawipe.h"
#include "platform/deletionrecords.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "support/fakecloudserver.h"
#include "support/heldreads.h"
#include "support/videoplaylistsofatest.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace corvane;
using namespace Qt::StringLiterals;
using audio::LibraryTrack;
using library::MediaSyncService;

namespace {

QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("[MediaSync]")))
        g_lines.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

// The worker reads a pull of the library makes before its merge, each passed in turn: the account
// separation's export of the library, its ledger and its claim; the reply's parse and its decode;
// the stamps united, the library's export and the walk of the copy. True once the merge's is held.
constexpr int kReadsBeforeTheMerge = 8;

struct LedgerMark;

// The refs of a playlist's tracks in a library, sorted (none: no such playlist).
QStringList playlistRefs(const library::LibraryService &library, const QString &list)
{
    QStringList refs;
    if (const std::optional<audio::AudioPlaylist> playlist = library.playlistFor(list)) {
        for (const audio::LibraryTrack &track : playlist->tracks)
            refs.append(track.ref);
    }
    refs.sort();
    return refs;
}

bool passReadsBeforeTheMerge(testsupport::HeldReads &held)
{
    for (int read = 1; read <= kReadsBeforeTheMerge; ++read) {
        if (!QTest::qWaitFor([&] { return held.started() == read; }))
            return false;
        held.passOne();
    }
    return QTest::qWaitFor([&] { return held.started() == kReadsBeforeTheMerge + 1; });
}

} // namespace

// Cloud sync of the audio library and the play history against the loopback cloud, with the
// library installed as the program installs it: what each push writes, what each pull merges,
// and the cases that end silently or with their one error line.
class MediaSyncServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void savesPushOnceAndPullsMergeBack();
    void silentCases_data();
    void silentCases();
    void missingDocumentChangesNothingUntilTheNextPush();
    void slowReadFailsWithTheTimeOut();
    void badFieldFailsAndLeavesTheLibrary();
    void pullAnsweredAfterAWipeWritesNothing_data();
    void pullAnsweredAfterAWipeWritesNothing();
    void pushAllGoesOnPastAFailedWrite();
    void pushAnsweredAfterAWipeLeavesNoTrace();
    void syncRecordedAfterAWipeLeavesNoTrace_data();
    void syncRecordedAfterAWipeLeavesNoTrace();
    void pushEndsWhenTheCloudGoesAway_data();
    void pushEndsWhenTheCloudGoesAway();
    void pushGivenUpOnKeepsTheAddedTrack_data();
    void pushGivenUpOnKeepsTheAddedTrack();
    void pullSwitchedOffWhileItWorksOutRemovalsDropsNothing();
    void pushUnderWayWhenAnotherAccountSignsIn_data();
    void pushUnderWayWhenAnotherAccountSignsIn();
    void accountSwitchPushesNothingOfTheOther();
    void unsyncedRecordsStayWithTheirAccount();
    void recordsSyncedBeforeTheyWereToldApartStayWithTheirAccount();
    void removalOnOneDeviceStaysRemovedOnTheOther_data();
    void removalOnOneDeviceStaysRemovedOnTheOther();
    void removalDatedAheadOfTheClockGivesWayToALaterAddition();
    void removalDatedAheadCountsOnceForAnAdditionHere();
    void listThatCouldNotBeReadRemovesNothing();
    void playlistsThatCouldNotBeReadStayInTheCloud();
    void removalStaysWithItsAccount();
    void pushWhileTheLibraryLoadsSendsTheStoredLibrary();
    void recordsThisDeviceDoesNotHoldStayInTheCloud_data();
    void recordsThisDeviceDoesNotHoldStayInTheCloud();
    void pushOverAnUnreadableCopyMakesItReadable();
    void pushWhoseCopyTheServerRefusesWritesNothing();
    void manyRemovedFavouritesStayRemoved_data();
    void manyRemovedFavouritesStayRemoved();
    void manyRemovalsReachADeviceThatPulledBeforeThem_data();
    void manyRemovalsReachADeviceThatPulledBeforeThem();
    void changeDuringAPushIsPushedAfterIt();
    void pushKeepsItsLedgerOnAWorker();
    void pullMergesOnAWorkerAndKeepsAChangeMadeMeanwhile();
    void removalsDuringAWorkerMergeStayRemoved_data();
    void removalsDuringAWorkerMergeStayRemoved();
    void pullNotMergedMarksNothingSynced();
    void pushThatThrowsLetsTheNextOneRun();
    void playlistTracksOfAnotherDeviceSurviveThisPush();
    void playlistTrackRemovedOnOneDeviceLeavesTheOther_data();
    void playlistTrackRemovedOnOneDeviceLeavesTheOther();
    void deviceThatOnlyPullsKeepsItsSyncedSetBounded();
    void removalWhosePushFailedStaysRemovedThroughPullsAndARestart();
    void playlistTrackAddedAgainAfterItsRemovalElsewhereStays();
    void trackPutBackLeavesTheSyncedSetOnAWorker();
    void trackPutBackAsTheProgramQuitsStaysAfterARestart_data();
    void trackPutBackAsTheProgramQuitsStaysAfterARestart();
    void playHistoryKeepsItsLedgerOnAWorker();
    void videoPlaylistsKeepTheirLedgerOnAWorker();
    void copyMarkedIncompleteIsWholeAgainAfterAPushThatFits();
    void deviceThatHasNotPushedSinceALossKeepsWhatTheCopyLacks();
    void playHistoryPastTheBudgetIsPushedReadable();

private:
    // A second device of the same account: its own preferences and library; its(), the one that acts.
    // A second device, its library installed over preferences of its own (the sync acts for it once act() names it).
    struct Device {
        explicit Device(library::SyncCloud cloud)
            : cloud(cloud)
        {
        }
        library::SyncCloud cloud;
        platform::PrefsStore prefs;
        testsupport::VideoPlaylistsOfATest videos;
        std::unique_ptr<library::Installed> library = library::install(prefs, videos.sync(), cloud);
    };
    // The sync's cloud as the program hands it: this case's authentication and documents.
    library::SyncCloud cloud() const { return {.auth = m_auth.get(), .docs = m_docs.get(), .policy = m_policy.get()}; }
    void act(platform::PrefsStore &, library::Installed &installed, const testsupport::VideoPlaylistsOfATest &)
    {
        m_acting = &installed == m_library.get() ? nullptr : &installed.sync;
    }
    // The sync of the device that acts (this test's own until act() names another).
    MediaSyncService &sync() { return m_acting ? *m_acting : m_library->sync; }
    static QStringList favouriteRefs(const library::Installed &installed)
    {
        QStringList refs;
        for (const LibraryTrack &track : installed.library.favourites())
            refs.append(track.ref);
        refs.sort();
        return refs;
    }
    // A provider account: an anonymous one's data stays on the device.
    void checkLedgerMarkedOnAWorker(const QString &uid, const LedgerMark &mark);
    // A playlist of this device's with tracks t1 and t0, saved and pushed (empty, and the case
    // failed, when the push fails).
    QString pushedPlaylist(const QString &name)
    {
        const QString list = m_library->library.createPlaylist(name).id;
        m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t1"_s));
        m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t0"_s));
        if (!QTest::qWaitFor([this] { return sync().pushesUnderWay() == 0; }) || !QCoro::waitFor(sync().pushLibrary())) {
            QTest::qFail("the playlist was not pushed", __FILE__, __LINE__);
            return {};
        }
        return list;
    }
    // Takes t0 out of the pushed playlist list while the cloud copy cannot be read, so that the
    // stored synced set still names it: its record, empty (and the case failed) when it does not.
    QString takenOutWhileOffline(const QString &list)
    {
        const QString record = u"track:"_s + list + u'/' + LibraryTrack::youtube(u"t0"_s).id();
        m_cloud->failNext(u"get"_s, 503, u"UNAVAILABLE"_s);
        m_library->library.removeFromPlaylist(list, LibraryTrack::youtube(u"t0"_s));
        if (!QTest::qWaitFor([this] { return sync().pushesUnderWay() == 0; })
            || !m_prefs->getString(u"media_lastsynced_userLibrary"_s).value_or(QString()).contains(record)) {
            QTest::qFail("the synced set lost the track taken out offline", __FILE__, __LINE__);
            return {};
        }
        return record;
    }
    QString signIn(const QString &subject = QStringLiteral("google-user"))
    {
        return QCoro::waitFor(m_auth->signInWithCredential({platform::CloudAuth::googleProviderId, subject, {}}))->uid;
    }
    QString documentText(const QString &path) const
    {
        const std::optional<QJsonObject> doc = m_cloud->document(path);
        return doc ? QString::fromUtf8(QJsonDocument(*doc).toJson(QJsonDocument::Compact)) : QString();
    }
    testsupport::VideoPlaylistsOfATest m_videos;
    std::unique_ptr<testsupport::FakeCloudServer> m_cloud;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeSecureStore> m_secrets;
    std::unique_ptr<platform::RestCloudAuth> m_auth;
    // Whose data leaves: m_auth's user, when it is a provider account.
    std::unique_ptr<platform::CloudSyncPolicy> m_policy;
    std::unique_ptr<platform::RestCloudDocs> m_docs;
    std::unique_ptr<library::Installed> m_library;
    MediaSyncService *m_acting = nullptr;
};

void MediaSyncServiceTest::initTestCase() { g_previous = qInstallMessageHandler(capture); }

void MediaSyncServiceTest::init()
{
    m_acting = nullptr;
    g_lines.clear();
    m_cloud = std::make_unique<testsupport::FakeCloudServer>();
    QVERIFY(m_cloud->listen());
    m_cloud->install();
    m_http = std::make_unique<platform::HttpClient>();
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_secrets = std::make_unique<platform::FakeSecureStore>();
    m_auth = std::make_unique<platform::RestCloudAuth>(*m_http, *m_secrets, m_cloud->config());
    m_policy = std::make_unique<platform::CloudSyncPolicy>(platform::CloudSyncPolicy::currentUserOf(*m_auth));
    m_docs = std::make_unique<platform::RestCloudDocs>(*m_http, *m_auth, m_cloud->config(), *m_policy);
    QCoro::waitFor(m_auth->initialize());
    m_videos = testsupport::VideoPlaylistsOfATest();
    m_library = library::install(*m_prefs, m_videos.sync(), cloud());
}

void MediaSyncServiceTest::cleanup()
{
    // A save's push of this case ends against this case's cloud, not in the next case's lines (a
    // second device of the case has gone with its pushes).
    m_acting = nullptr;
    if (m_library)
        QTRY_COMPARE(m_library->sync.pushesUnderWay(), 0);
    m_library.reset();
    m_docs.reset();
    m_policy.reset();
    m_auth.reset();
    platform::ServiceHosts::instance().clear();
    m_cloud.reset();
}

// A push asked for while 20,000 stored favourites are read on a worker waits for them: the copy in
// the cloud gets every one, never the empty list memory holds meanwhile (and the account ledger is
// read once for them all, not once a track).
void MediaSyncServiceTest::pushWhileTheLibraryLoadsSendsTheStoredLibrary()
{
    const QString uid = signIn();
    QJsonArray favourites;
    for (int i = 0; i < 20000; ++i)
        favourites.append(LibraryTrack::youtube(QStringLiteral("s%1").arg(i)).toJson());
    m_prefs->setInt(library::LibraryService::kSchemaVersionKey, library::LibraryService::kSchemaVersion);
    m_prefs->setString(library::LibraryService::kFavouritesKey, QString::fromUtf8(QJsonDocument(favourites).toJson(QJsonDocument::Compact)));
    const int commits = m_cloud->requestCount(QStringLiteral("commit"));
    std::optional<bool> pushed;
    {
        testsupport::HeldReads held;
        m_library->library.reload();
        QVERIFY(m_library->library.isLoading());
        auto pushing = sync().pushLibrary().then([&pushed](bool ok) { pushed = ok; });
        bool ticked = false;
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        QTRY_VERIFY(ticked);
        QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits);
        held.release();
        // Twenty thousand records pass through several worker steps; under the sanitizers that
        // takes longer than the usual five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(pushed.has_value(), 60000);
    }
    QVERIFY(*pushed);
    const std::optional<QJsonObject> stored = m_cloud->document(QStringLiteral("userLibrary/") + uid);
    QVERIFY(stored);
    QCOMPARE(stored->value(QStringLiteral("favourites")).toArray().size(), 20000);
}

void MediaSyncServiceTest::savesPushOnceAndPullsMergeBack()
{
    const QString uid = signIn();
    const int commits = m_cloud->requestCount(QStringLiteral("commit"));
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("v1"), QStringLiteral("Song")));
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 1);
    QTRY_VERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pushed audio library")));
    const std::optional<QJsonObject> stored = m_cloud->document(QStringLiteral("userLibrary/") + uid);
    QVERIFY(stored);
    QCOMPARE(stored->value(QStringLiteral("favourites")).toArray().size(), 1);
    QVERIFY(stored->contains(QStringLiteral("updatedAt")));
    QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 1);

    // Another machine's history and favourites come back through the merges, which push nothing.
    m_cloud->putDocument(QStringLiteral("userPlayHistory/") + uid,
                         object(R"({"recent":[{"track":{"kind":"youtube","ref":"r1"},"at":5,"n":3}],"artists":{"queen":4}})"));
    m_cloud->putDocument(QStringLiteral("userLibrary/") + uid,
                         object(R"({"favourites":[{"kind":"youtube","ref":"v2"}],"playlists":null})"));
    const int before = m_cloud->requestCount(QStringLiteral("commit"));
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QCOMPARE(m_library->library.favourites().size(), 2);
    QCOMPARE(m_library->history.recent().size(), 1);
    QCOMPARE(m_library->history.artists().value(QStringLiteral("queen")), 4);
    QVERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pulled & merged audio library")));
    QVERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pulled & merged play history")));
    QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), before);
}

void MediaSyncServiceTest::silentCases_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("switchOff");
    QTest::addColumn<bool>("anonymous");
    QTest::addRow("signed out") << false << false << false;
    QTest::addRow("switches off") << true << true << false;
    // Its screens say no data leaves the device: nothing is read or written for it.
    QTest::addRow("anonymous account") << true << false << true;
}

void MediaSyncServiceTest::silentCases()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, switchOff);
    QFETCH(bool, anonymous);
    if (signedIn && anonymous)
        QVERIFY(!QCoro::waitFor(m_auth->signInAnonymously())->uid.isEmpty());
    else if (signedIn)
        signIn();
    if (switchOff) {
        m_prefs->setBool(MediaSyncService::kLibrarySwitch, false);
        m_prefs->setBool(MediaSyncService::kHistorySwitch, false);
    }
    const int commits = m_cloud->requestCount(QStringLiteral("commit"));
    const int gets = m_cloud->requestCount(QStringLiteral("get"));
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    m_library->library.createPlaylist(QStringLiteral("P"));
    QCoreApplication::processEvents();
    QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits);
    QCOMPARE(m_cloud->requestCount(QStringLiteral("get")), gets);
    QCOMPARE(g_lines, QStringList());
}

void MediaSyncServiceTest::missingDocumentChangesNothingUntilTheNextPush()
{
    const QString uid = signIn();
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QVERIFY(QCoro::waitFor(sync().pullPlayHistory()));
    QCOMPARE(g_lines, QStringList());
    QVERIFY(m_library->library.playlists().isEmpty());
    QVERIFY(QCoro::waitFor(sync().pushPlayHistory()));
    QVERIFY(m_cloud->document(QStringLiteral("userPlayHistory/") + uid));
    QCOMPARE(g_lines, QStringList{QStringLiteral("[MediaSync] Pushed play history")});
}

void MediaSyncServiceTest::slowReadFailsWithTheTimeOut()
{
    const QString uid = signIn();
    m_cloud->putDocument(QStringLiteral("userLibrary/") + uid, object(R"({"favourites":[{"kind":"youtube","ref":"v9"}]})"));
    m_cloud->delayNext(QStringLiteral("get"), 60000);
    platform::FakeClock clock;
    bool done = false;
    bool ok = true;
    auto pull = [](MediaSyncService &sync, bool &done, bool &ok) -> QCoro::Task<> {
        ok = co_await sync.pullLibrary();
        done = true;
    }(sync(), done, ok);
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("get")), 1);
    clock.advance(MediaSyncService::kTimeoutMs - 1);
    QCoreApplication::processEvents();
    QVERIFY(!done);
    clock.advance(2);
    QTRY_VERIFY(done);
    QVERIFY(!ok);
    QCOMPARE(g_lines.size(), 1);
    QVERIFY2(g_lines.first().startsWith(QStringLiteral("[MediaSync] Library pull error: DEADLINE_EXCEEDED")), qPrintable(g_lines.first()));
    QVERIFY(m_library->library.favourites().isEmpty());
}

void MediaSyncServiceTest::badFieldFailsAndLeavesTheLibrary()
{
    const QString uid = signIn();
    m_library->library.createPlaylist(QStringLiteral("Mine"));
    QTRY_VERIFY(!g_lines.isEmpty());
    g_lines.clear();
    m_cloud->putDocument(QStringLiteral("userLibrary/") + uid,
                         object(R"({"favourites":[{"kind":"youtube","ref":"v2"}],"playlists":{"p":1}})"));
    QVERIFY(!QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(g_lines.size(), 1);
    QVERIFY(g_lines.first().startsWith(QStringLiteral("[MediaSync] Library pull error: ")));
    QVERIFY(m_library->library.favourites().isEmpty());
    QCOMPARE(m_library->library.playlists().size(), 1);
}

// "Delete all data" while the library pull waits for the cloud: the favourites it answers with
// stay out of the emptied library.
void MediaSyncServiceTest::pullAnsweredAfterAWipeWritesNothing_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("document");
    QTest::addRow("audio library") << u"userLibrary/"_s << uR"({"favourites":[{"kind":"youtube","ref":"v2"}],"playlists":[]})"_s;
    QTest::addRow("play history") << u"userPlayHistory/"_s
                                  << uR"({"recent":[{"track":{"kind":"youtube","ref":"v2"},"at":5,"n":3}],"artists":{}})"_s;
    QTest::addRow("video playlists") << u"userVideoPlaylists/"_s << uR"({"playlists":[{"id":"v2","name":"v2","entries":[]}]})"_s;
}

void MediaSyncServiceTest::pullAnsweredAfterAWipeWritesNothing()
{
    QFETCH(QString, collection);
    QFETCH(QString, document);
    const QString uid = signIn();
    m_cloud->putDocument(collection + uid, QJsonDocument::fromJson(document.toUtf8()).object());
    const int gets = m_cloud->requestCount(QStringLiteral("get"));
    const auto gate = m_cloud->holdNext(QStringLiteral("get"));
    auto pull = collection == u"userLibrary/"_s       ? sync().pullLibrary()
                : collection == u"userPlayHistory/"_s ? sync().pullPlayHistory()
                                                      : sync().pullVideoPlaylists();
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("get")), gets + 1);
    m_prefs->clear();
    platform::DataWipe::instance().announce();
    gate->open();
    QVERIFY(QCoro::waitFor(std::move(pull)));
    QVERIFY(m_library->library.favourites().isEmpty());
    QVERIFY(m_library->history.recent().isEmpty());
    QVERIFY(m_videos.playlists->isEmpty());
    // Nothing of it in any key, the records kept per account and those set aside included.
    for (const QString &key : m_prefs->keys())
        QVERIFY2(!m_prefs->getString(key).value_or(QString()).contains(QStringLiteral("v2")), qPrintable(key));
}

void MediaSyncServiceTest::pushAllGoesOnPastAFailedWrite()
{
    const QString uid = signIn();
    m_cloud->failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    QVERIFY(!QCoro::waitFor(sync().pushAll()));
    // Whichever write reached the store first failed; the other two landed.
    QCOMPARE(g_lines.size(), 3);
    QCOMPARE(g_lines.filter(QStringLiteral(" push error: UNAVAILABLE")).size(), 1);
    QCOMPARE(g_lines.filter(QStringLiteral("[MediaSync] Pushed ")).size(), 2);
    const bool library = m_cloud->document(QStringLiteral("userLibrary/") + uid).has_value();
    const bool history = m_cloud->document(QStringLiteral("userPlayHistory/") + uid).has_value();
    const bool videos = m_cloud->document(QStringLiteral("userVideoPlaylists/") + uid).has_value();
    QCOMPARE(int(library) + int(history) + int(videos), 2);
    QCOMPARE(library, g_lines.contains(QStringLiteral("[MediaSync] Pushed audio library")));
    QCOMPARE(videos, g_lines.contains(QStringLiteral("[MediaSync] Pushed video playlists")));
}

void MediaSyncServiceTest::accountSwitchPushesNothingOfTheOther()
{
    // The first account's library, history and video playlists, synced with its documents.
    const QString alice = signIn(QStringLiteral("alice-sub"));
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("aliceFav"), QStringLiteral("A")));
    m_library->library.createPlaylist(QStringLiteral("aliceList"));
    *m_videos.playlists = QJsonDocument::fromJson(R"([{"id":"aliceVideos","name":"aliceVideos","entries":[]}])").array();
    m_cloud->putDocument(QStringLiteral("userPlayHistory/") + alice,
                         object(R"({"recent":[{"track":{"kind":"youtube","ref":"aliceHeard"},"at":5,"n":3}],"artists":{"aliceArtist":4}})"));
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    QVERIFY(documentText(QStringLiteral("userLibrary/") + alice).contains(QStringLiteral("aliceFav")));
    QVERIFY(documentText(QStringLiteral("userLibrary/") + alice).contains(QStringLiteral("aliceList")));
    QVERIFY(documentText(QStringLiteral("userVideoPlaylists/") + alice).contains(QStringLiteral("aliceVideos")));
    QCOMPARE(m_library->history.recent().size(), 1);
    const QString aliceLibrary = documentText(QStringLiteral("userLibrary/") + alice);

    // Signed out, a favourite is added here; then another account signs in, with its own copy.
    QCoro::waitFor(m_auth->signOut());
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("madeSignedOut"), QStringLiteral("N")));
    const QString bob = signIn(QStringLiteral("bob-sub"));
    QVERIFY(bob != alice);
    m_cloud->putDocument(QStringLiteral("userLibrary/") + bob, object(R"({"favourites":[{"kind":"youtube","ref":"bobFav"}]})"));
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    QTRY_VERIFY(!g_lines.filter(QStringLiteral("[MediaSync] Pushed audio library")).isEmpty());

    // Nothing of the first account reached the second's documents; what was made since went on.
    for (const char *collection : {"userLibrary/", "userPlayHistory/", "userVideoPlaylists/"}) {
        const QString text = documentText(QLatin1String(collection) + bob);
        QVERIFY2(!text.isEmpty(), collection);
        QVERIFY2(!text.contains(QStringLiteral("alice")), qPrintable(text));
    }
    QVERIFY(documentText(QStringLiteral("userLibrary/") + bob).contains(QStringLiteral("madeSignedOut")));
    QVERIFY(documentText(QStringLiteral("userLibrary/") + bob).contains(QStringLiteral("bobFav")));
    QStringList favourites;
    for (const LibraryTrack &track : m_library->library.favourites())
        favourites.append(track.ref);
    favourites.sort();
    QCOMPARE(favourites, (QStringList{QStringLiteral("bobFav"), QStringLiteral("madeSignedOut")}));
    QVERIFY(m_library->library.playlists().isEmpty());
    QVERIFY(m_library->history.recent().isEmpty());
    QVERIFY(m_videos.playlists->isEmpty());
    // The first account's copy is as it left it.
    QCOMPARE(documentText(QStringLiteral("userLibrary/") + alice), aliceLibrary);
}

// What one account made while its cloud was unreachable never reaches the next account's copy: it
// waits on the device and reaches its own copy when that account signs in again. What was made
// signed out goes to the next account.
void MediaSyncServiceTest::unsyncedRecordsStayWithTheirAccount()
{
    const QString alice = signIn(QStringLiteral("alice-sub"));
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("aliceSynced"), QStringLiteral("A")));
    QTRY_VERIFY(documentText(QStringLiteral("userLibrary/") + alice).contains(QStringLiteral("aliceSynced")));

    // The cloud refuses every write of what alice does next.
    int commits = m_cloud->requestCount(QStringLiteral("commit"));
    m_cloud->failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("aliceOffline"), QStringLiteral("O")));
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 1);
    m_cloud->failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    audio::MediaItem heard;
    heard.id = QStringLiteral("yt:aliceHeard");
    heard.title = QStringLiteral("H");
    m_library->history.handleMediaItem(heard);
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 2);
    *m_videos.playlists = QJsonDocument::fromJson(R"([{"id":"aliceVideos","name":"V","entries":[]}])").array();
    m_cloud->failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    QVERIFY(!QCoro::waitFor(sync().pushVideoPlaylists()));
    QVERIFY(!documentText(QStringLiteral("userLibrary/") + alice).contains(QStringLiteral("aliceOffline")));

    QCoro::waitFor(m_auth->signOut());
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("madeSignedOut"), QStringLiteral("N")));
    const QString bob = signIn(QStringLiteral("bob-sub"));
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    for (const char *collection : {"userLibrary/", "userPlayHistory/", "userVideoPlaylists/"}) {
        const QString text = documentText(QLatin1String(collection) + bob);
        QVERIFY2(!text.contains(QStringLiteral("alice")) && !text.contains(alice), qPrintable(text));
    }
    QVERIFY(documentText(QStringLiteral("userLibrary/") + bob).contains(QStringLiteral("madeSignedOut")));
    QCOMPARE(m_library->library.favourites().size(), 1);
    QVERIFY(m_library->history.recent().isEmpty());
    QVERIFY(m_videos.playlists->isEmpty());

    // Back to alice: her records reach her copy; bob's favourite stays out of it.
    QCoro::waitFor(m_auth->signOut());
    QCOMPARE(signIn(QStringLiteral("alice-sub")), alice);
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    const QString library = documentText(QStringLiteral("userLibrary/") + alice);
    QVERIFY2(library.contains(QStringLiteral("aliceOffline")) && library.contains(QStringLiteral("aliceSynced")), qPrintable(library));
    QVERIFY2(!library.contains(QStringLiteral("madeSignedOut")), qPrintable(library));
    QVERIFY(documentText(QStringLiteral("userPlayHistory/") + alice).contains(QStringLiteral("aliceHeard")));
    QVERIFY(documentText(QStringLiteral("userVideoPlaylists/") + alice).contains(QStringLiteral("aliceVideos")));
    QStringList favourites;
    for (const LibraryTrack &track : m_library->library.favourites())
        favourites.append(track.ref);
    favourites.sort();
    QCOMPARE(favourites, (QStringList{QStringLiteral("aliceOffline"), QStringLiteral("aliceSynced")}));
}

// Records synced with one account before the ledger kept who made them: the next account's first
// save does not make them its own.
void MediaSyncServiceTest::recordsSyncedBeforeTheyWereToldApartStayWithTheirAccount()
{
    const QString alice = signIn(QStringLiteral("alice-sub"));
    QCoro::waitFor(m_auth->signOut());
    const LibraryTrack before = LibraryTrack::youtube(QStringLiteral("aliceBefore"), QStringLiteral("B"));
    m_library->library.toggleFavourite(before);
    m_prefs->setString(MediaSyncService::syncedRecordsKey(QLatin1StringView("userLibrary")),
                       QString::fromUtf8(QJsonDocument(QJsonObject{{u"uid"_s, alice},
                                                                   {u"ids"_s, QJsonArray{u"favourite:"_s + before.id()}}})
                                             .toJson(QJsonDocument::Compact)));
    const QString bob = signIn(QStringLiteral("bob-sub"));
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("bobFav"), QStringLiteral("F")));
    QTRY_VERIFY(documentText(QStringLiteral("userLibrary/") + bob).contains(QStringLiteral("bobFav")));
    QVERIFY2(!documentText(QStringLiteral("userLibrary/") + bob).contains(QStringLiteral("aliceBefore")),
             qPrintable(documentText(QStringLiteral("userLibrary/") + bob)));
}

// A push under way when the data is deleted: its answer writes nothing of what it sent.
void MediaSyncServiceTest::pushAnsweredAfterAWipeLeavesNoTrace()
{
    signIn();
    const int commits = m_cloud->requestCount(QStringLiteral("commit"));
    const auto gate = m_cloud->holdNext(QStringLiteral("commit"));
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("wipedFav"), QStringLiteral("W")));
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 1);
    m_prefs->clear();
    platform::DataWipe::instance().announce();
    gate->open();
    QTRY_VERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pushed audio library")));
    for (const QString &key : m_prefs->keys())
        QVERIFY2(!m_prefs->getString(key).value_or(QString()).contains(QStringLiteral("wipedFav")), qPrintable(key));
}

// "Delete all data" while a library push or pull records on a worker what it synced (the write
// landed, or the merge is done): nothing of it is recorded in the emptied preferences, and the next
// push after signing in again leaves the cloud's copy its favourites.
void MediaSyncServiceTest::syncRecordedAfterAWipeLeavesNoTrace_data()
{
    QTest::addColumn<bool>("pull");
    QTest::addColumn<int>("after");
    for (int after = 0; after < 2; ++after) {
        QTest::addRow("push, wiped at worker read %d after the write", after + 1) << false << after;
        QTest::addRow("pull, wiped at worker read %d after the merge", after + 1) << true << after;
    }
}

void MediaSyncServiceTest::syncRecordedAfterAWipeLeavesNoTrace()
{
    QFETCH(bool, pull);
    QFETCH(int, after);
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    m_cloud->putDocument(path, object(R"({"favourites":[{"kind":"youtube","ref":"keptFav"}],"playlists":[]})"));
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), QStringList{u"keptFav"_s});
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    m_cloud->putDocument(path, object(R"({"favourites":[{"kind":"youtube","ref":"keptFav"},{"kind":"youtube","ref":"wipedFav"}],"playlists":[]})"));
    std::optional<bool> done;
    {
        testsupport::HeldReads held;
        int passed = 0;
        if (pull) {
            auto pulling = sync().pullLibrary().then([&done](bool ok) { done = ok; });
            QVERIFY(passReadsBeforeTheMerge(held));
            held.passOne();
            passed = kReadsBeforeTheMerge + 1;
        } else {
            const int commits = m_cloud->requestCount(u"commit"_s);
            QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"wipedFav"_s)));
            // Each worker read let go in turn until the write reaches the cloud.
            while (m_cloud->requestCount(u"commit"_s) == commits) {
                QVERIFY(QTest::qWaitFor([&] { return held.started() > passed || m_cloud->requestCount(u"commit"_s) > commits; }));
                if (held.started() > passed) {
                    held.passOne();
                    ++passed;
                }
            }
        }
        for (int read = 0; read < after; ++read) {
            QVERIFY(QTest::qWaitFor([&] { return held.started() > passed; }));
            held.passOne();
            ++passed;
        }
        QVERIFY(QTest::qWaitFor([&] { return held.started() > passed; }));
        m_prefs->clear();
        platform::DataWipe::instance().announce();
        held.release();
        if (pull)
            QTRY_VERIFY(done.has_value());
        QTRY_COMPARE(sync().pushesUnderWay(), 0);
    }
    for (const QString &key : m_prefs->keys()) {
        const QString value = m_prefs->getString(key).value_or(QString());
        QVERIFY2(!value.contains(u"keptFav"_s) && !value.contains(u"wipedFav"_s), qPrintable(key + u": "_s + value));
    }
    // Signed in again over the emptied device: its push takes nothing of the copy away.
    QVERIFY(m_library->library.favourites().isEmpty());
    QCOMPARE(signIn(), uid);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QVERIFY2(documentText(path).contains(u"keptFav"_s), qPrintable(documentText(path)));
}

// Two devices of one account: a favourite, an audio playlist and a video playlist removed on one
// device, online or while its cloud is unreachable, stay removed after a pull of a copy that still
// holds them; added again later, they come back on both.
void MediaSyncServiceTest::removalOnOneDeviceStaysRemovedOnTheOther_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<bool>("addedAgain");
    QTest::addRow("removed offline, then pulled") << true << false;
    QTest::addRow("removed on one, pulled on the other") << false << false;
    QTest::addRow("added again after the removal") << false << true;
}

void MediaSyncServiceTest::removalOnOneDeviceStaysRemovedOnTheOther()
{
    QFETCH(bool, offline);
    QFETCH(bool, addedAgain);
    signIn();
    platform::FakeClock clock;
    // Every push ends with one line; a device acts once no push is under way (one of an earlier
    // case may still end here, so the lines are at least those this case made).
    int pushes = 0;
    const auto ended = [] {
        return g_lines.filter(QStringLiteral("[MediaSync] Pushed ")).size() + g_lines.filter(QStringLiteral(" push error: ")).size();
    };
    const LibraryTrack shared = LibraryTrack::youtube(QStringLiteral("shared"), QStringLiteral("S"));
    const LibraryTrack kept = LibraryTrack::youtube(QStringLiteral("kept"), QStringLiteral("K"));
    const QJsonArray videos = QJsonDocument::fromJson(R"([{"id":"sharedVideos","name":"V","entries":[]}])").array();
    // Device one has them all, synced; device two pulls them.
    m_library->library.toggleFavourite(shared);
    m_library->library.toggleFavourite(kept);
    const QString list = m_library->library.createPlaylist(QStringLiteral("sharedList")).id;
    *m_videos.playlists = videos;
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    // The three saves' library pushes and the full one's come to two (one at a time, the rest
    // asking for one more), beside the history's and the video playlists'.
    pushes += 4;
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(ended() >= pushes);
    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QCOMPARE(favouriteRefs(*two.library), (QStringList{u"kept"_s, u"shared"_s}));
    QCOMPARE(two.library->library.playlists().size(), 1);
    QCOMPARE(two.videos.playlists->size(), 1);

    // Device one removes them (its writes refused while offline); offline, device two still holds
    // them and pushes its copy with them.
    clock.advance(1000);
    act(*m_prefs, *m_library, m_videos);
    const auto refusedWhenOffline = [&] {
        if (offline)
            m_cloud->failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    };
    refusedWhenOffline();
    m_library->library.toggleFavourite(shared);
    pushes += 1;
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(ended() >= pushes);
    refusedWhenOffline();
    m_library->library.deletePlaylist(list);
    pushes += 1;
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(ended() >= pushes);
    refusedWhenOffline();
    m_videos.playlists->removeAt(0);
    QCOMPARE(QCoro::waitFor(sync().pushVideoPlaylists()), !offline);
    pushes += 1;
    QVERIFY(ended() >= pushes);
    QCOMPARE(g_lines.filter(QStringLiteral(" push error: ")).size(), offline ? 3 : 0);
    if (offline) {
        act(two.prefs, *two.library, two.videos);
        QVERIFY(QCoro::waitFor(sync().pushAll()));
        pushes += 3;
        QTRY_COMPARE(sync().pushesUnderWay(), 0);
        QVERIFY(ended() >= pushes);
        act(*m_prefs, *m_library, m_videos);
    }
    // Device one pulls a copy that still holds them (offline: device two's), and syncs.
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QCOMPARE(favouriteRefs(*m_library), QStringList{u"kept"_s});
    QVERIFY(m_library->library.playlists().isEmpty());
    QVERIFY(m_videos.playlists->isEmpty());
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    pushes += 3;
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(ended() >= pushes);
    // Device two pulls and loses them too.
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QCOMPARE(favouriteRefs(*two.library), QStringList{u"kept"_s});
    QVERIFY(two.library->library.playlists().isEmpty());
    QVERIFY(two.videos.playlists->isEmpty());
    if (!addedAgain)
        return;

    // Added again later on device two: the addition outranks the older removal on device one.
    clock.advance(1000);
    two.library->library.toggleFavourite(shared);
    *two.videos.playlists = videos;
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    pushes += 4;
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(ended() >= pushes);
    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QCOMPARE(favouriteRefs(*m_library), (QStringList{u"kept"_s, u"shared"_s}));
    QCOMPARE(m_videos.playlists->size(), 1);
}

// A copy whose removal is dated years ahead (a device with a wrong clock, or a forged copy): it
// counts from when it arrived here, so the user's later addition on another device wins.
void MediaSyncServiceTest::removalDatedAheadOfTheClockGivesWayToALaterAddition()
{
    const QString uid = signIn();
    platform::FakeClock clock;
    const LibraryTrack shared = LibraryTrack::youtube(QStringLiteral("shared"), QStringLiteral("S"));
    m_library->library.toggleFavourite(shared);
    QTRY_VERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pushed audio library")));
    QJsonObject copy = *m_cloud->document(QStringLiteral("userLibrary/") + uid);
    const QJsonObject ahead{{u"at"_s, u"2999-01-01T00:00:00.000Z"_s}, {u"removed"_s, true}};
    copy.insert(u"deleted"_s, QJsonObject{{u"favourite:"_s + shared.id(), ahead}});
    m_cloud->putDocument(QStringLiteral("userLibrary/") + uid, copy);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QVERIFY(m_library->library.favourites().isEmpty());

    // Device two pulls the same copy, then the user adds the favourite again there.
    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QVERIFY(two.library->library.favourites().isEmpty());
    clock.advance(1000);
    g_lines.clear();
    two.library->library.toggleFavourite(shared);
    QTRY_VERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pushed audio library")));
    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), QStringList{u"shared"_s});
}

// The same removal dated ahead, and the user adds the favourite again on this device while the
// cloud refuses the push: the next pull, which meets the copy's stamp again, counts it as the first
// pull did, so the addition made since stays; the push that lands then writes the counted stamps.
void MediaSyncServiceTest::removalDatedAheadCountsOnceForAnAdditionHere()
{
    const QString uid = signIn();
    platform::FakeClock clock;
    const LibraryTrack shared = LibraryTrack::youtube(QStringLiteral("shared"), QStringLiteral("S"));
    m_library->library.toggleFavourite(shared);
    QTRY_VERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pushed audio library")));
    const QString path = QStringLiteral("userLibrary/") + uid;
    QJsonObject copy = *m_cloud->document(path);
    copy.insert(u"deleted"_s, QJsonObject{{u"favourite:"_s + shared.id(),
                                           QJsonObject{{u"at"_s, u"2999-01-01T00:00:00.000Z"_s}, {u"removed"_s, true}}}});
    m_cloud->putDocument(path, copy);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QVERIFY(m_library->library.favourites().isEmpty());

    clock.advance(1000);
    g_lines.clear();
    m_cloud->failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    m_library->library.toggleFavourite(shared);
    QTRY_VERIFY(!g_lines.filter(QStringLiteral(" push error: UNAVAILABLE")).isEmpty());
    clock.advance(1000);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), QStringList{u"shared"_s});
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    const QJsonObject stamp = m_cloud->document(path)->value(u"deleted"_s).toObject().value(u"favourite:"_s + shared.id()).toObject();
    QVERIFY2(platform::DeletionRecords::parseTime(stamp.value(u"at"_s).toString()) <= clock.now(), qPrintable(stamp.value(u"at"_s).toString()));
    clock.advance(1000);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), QStringList{u"shared"_s});
}

// The stored favourites cannot be read at the next start (a damaged value): what the library lost
// here is not a removal, and the other devices keep it.
void MediaSyncServiceTest::listThatCouldNotBeReadRemovesNothing()
{
    const QString uid = signIn();
    const LibraryTrack lost = LibraryTrack::youtube(QStringLiteral("lost"), QStringLiteral("L"));
    m_library->library.toggleFavourite(lost);
    QTRY_VERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pushed audio library")));
    m_library.reset();
    m_prefs->setString(library::LibraryService::kFavouritesKey, QStringLiteral("[{damaged"));
    m_library = library::install(*m_prefs, m_videos.sync(), cloud());
    g_lines.clear();
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("new"), QStringLiteral("N")));
    QTRY_VERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pushed audio library")));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    const QString copy = documentText(QStringLiteral("userLibrary/") + uid);
    QVERIFY2(!copy.contains(QStringLiteral("\"deleted\"")), qPrintable(copy));
    // What the user removes afterwards still is a removal.
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("new"), QStringLiteral("N")));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    const QJsonObject removals = m_cloud->document(QStringLiteral("userLibrary/") + uid)->value(u"deleted"_s).toObject();
    QCOMPARE(removals.keys(), QStringList{u"favourite:yt:new"_s});
}

// Synced playlists whose stored text is damaged (a crash, a full disk) are not read at the next
// start: the pushes made then keep them in the cloud, and the next pull brings them back.
void MediaSyncServiceTest::playlistsThatCouldNotBeReadStayInTheCloud()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const QString first = m_library->library.createPlaylist(u"Road"_s).id;
    m_library->library.addToPlaylist(first, LibraryTrack::youtube(u"t1"_s));
    const QString second = m_library->library.createPlaylist(u"Night"_s).id;
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    const auto cloudPlaylists = [&] {
        QStringList ids;
        for (const QJsonValue &playlist : m_cloud->document(path)->value(u"playlists"_s).toArray())
            ids.append(playlist.toObject().value(u"id"_s).toString());
        ids.sort();
        return ids;
    };
    QStringList both{first, second};
    both.sort();
    QCOMPARE(cloudPlaylists(), both);

    m_library.reset();
    m_prefs->setString(library::LibraryService::kPlaylistsKey, u"[{\"id\":\"cut"_s);
    m_library = library::install(*m_prefs, m_videos.sync(), cloud());
    QVERIFY(QCoro::waitFor(m_library->library.untilLoaded()));
    QVERIFY(m_library->library.playlists().isEmpty());
    m_library->library.toggleFavourite(LibraryTrack::youtube(u"new"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudPlaylists(), both);
    const QString copy = documentText(path);
    QVERIFY2(copy.contains(u"t1"_s), qPrintable(copy));

    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(m_library->library.playlists().size(), 2);
    QCOMPARE(m_library->library.playlistFor(first)->tracks.size(), 1);
}

// A removal made under one account while its cloud was unreachable reaches neither the next
// account's copy nor its devices; it reaches its own copy when that account signs in again.
void MediaSyncServiceTest::removalStaysWithItsAccount()
{
    const QString alice = signIn(QStringLiteral("alice-sub"));
    const LibraryTrack track = LibraryTrack::youtube(QStringLiteral("aliceRemoved"), QStringLiteral("A"));
    m_library->library.toggleFavourite(track);
    QTRY_VERIFY(g_lines.contains(QStringLiteral("[MediaSync] Pushed audio library")));
    m_cloud->failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    m_library->library.toggleFavourite(track);
    QTRY_VERIFY(!g_lines.filter(QStringLiteral("[MediaSync] Library push error: ")).isEmpty());

    QCoro::waitFor(m_auth->signOut());
    const QString bob = signIn(QStringLiteral("bob-sub"));
    m_cloud->putDocument(QStringLiteral("userLibrary/") + bob, object(R"({"favourites":[{"kind":"youtube","ref":"aliceRemoved"}]})"));
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    const QString bobs = documentText(QStringLiteral("userLibrary/") + bob);
    QVERIFY2(!bobs.contains(QStringLiteral("\"deleted\"")), qPrintable(bobs));
    // Bob's own favourite of the same track is his: alice's removal does not take it.
    QCOMPARE(m_library->library.favourites().size(), 1);

    QCoro::waitFor(m_auth->signOut());
    QCOMPARE(signIn(QStringLiteral("alice-sub")), alice);
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QVERIFY(QCoro::waitFor(sync().pushAll()));
    const QJsonObject removals = m_cloud->document(QStringLiteral("userLibrary/") + alice)->value(u"deleted"_s).toObject();
    QCOMPARE(removals.keys(), QStringList{u"favourite:"_s + track.id()});
    QVERIFY2(!documentText(QStringLiteral("userLibrary/") + alice).contains(QStringLiteral("\"ref\":\"aliceRemoved\"")),
             qPrintable(documentText(QStringLiteral("userLibrary/") + alice)));
}


void MediaSyncServiceTest::recordsThisDeviceDoesNotHoldStayInTheCloud_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("a favourite not pulled yet") << u"favourite"_s;
    QTest::addRow("a playlist not pulled yet") << u"playlist"_s;
    QTest::addRow("a video playlist not pulled yet") << u"video"_s;
}

// Device one's favourite, playlist or video playlist is in the cloud; device two has not pulled it,
// and its pushes keep it there beside its own (never as its removal), so device one still holds it
// after a pull.
void MediaSyncServiceTest::recordsThisDeviceDoesNotHoldStayInTheCloud()
{
    QFETCH(QString, kind);
    const QString uid = signIn();
    const QJsonObject video{{u"id"_s, u"theirsVideos"_s}, {u"name"_s, u"V"_s}, {u"entries"_s, QJsonArray()}};
    if (kind == u"playlist"_s)
        m_library->library.createPlaylist(QStringLiteral("theirs"));
    else if (kind == u"favourite"_s)
        m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("theirs"), QStringLiteral("T")));
    else
        *m_videos.playlists = QJsonArray{video};
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushAll()));

    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    two.library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("mine"), QStringLiteral("M")));
    *two.videos.playlists = QJsonArray{QJsonObject{{u"id"_s, u"mineVideos"_s}, {u"name"_s, u"W"_s}, {u"entries"_s, QJsonArray()}}};
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    for (int push = 0; push < 2; ++push)
        QVERIFY(QCoro::waitFor(sync().pushAll()));
    const std::optional<QJsonObject> stored = m_cloud->document(QStringLiteral("userLibrary/") + uid);
    QVERIFY(stored);
    QStringList refs;
    for (const QJsonValue &item : stored->value(QStringLiteral("favourites")).toArray())
        refs.append(item.toObject().value(QStringLiteral("ref")).toString());
    refs.sort();
    const QStringList favourites = kind == u"favourite"_s ? QStringList{u"mine"_s, u"theirs"_s} : QStringList{u"mine"_s};
    QCOMPARE(refs, favourites);
    const QJsonArray lists = stored->value(QStringLiteral("playlists")).toArray();
    QCOMPARE(lists.size(), kind == u"playlist"_s ? 1 : 0);
    if (!lists.isEmpty())
        QCOMPARE(lists.at(0).toObject().value(QStringLiteral("name")).toString(), u"theirs"_s);
    QVERIFY(stored->value(QStringLiteral("deleted")).toObject().isEmpty());
    const std::optional<QJsonObject> videos = m_cloud->document(QStringLiteral("userVideoPlaylists/") + uid);
    QVERIFY(videos);
    QCOMPARE(videos->value(QStringLiteral("playlists")).toArray().size(), kind == u"video"_s ? 2 : 1);
    QVERIFY(videos->value(QStringLiteral("deleted")).toObject().isEmpty());

    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullAll()));
    QCOMPARE(favouriteRefs(*m_library), favourites);
    QCOMPARE(m_library->library.playlists().size(), kind == u"playlist"_s ? 1 : 0);
    QCOMPARE(m_videos.playlists->size(), kind == u"video"_s ? 2 : 1);
}

// A copy past what a read takes blocks no push: the push writes this device's library over it, and
// the next pull reads it.
// A server's own RESOURCE_EXHAUSTED (a quota, a rate limit) on the read of the copy fails the push: it
// does not write this device's library over what other devices keep there.
void MediaSyncServiceTest::pushWhoseCopyTheServerRefusesWritesNothing()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    m_cloud->putDocument(path, QJsonObject{{u"favourites"_s, QJsonArray{QJsonObject{{u"kind"_s, u"youtube"_s}, {u"ref"_s, u"theirs"_s}}}}});
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("mine"), QStringLiteral("M")));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    const auto cloudRefs = [&] {
        QStringList refs;
        for (const QJsonValue &item : m_cloud->document(path)->value(u"favourites"_s).toArray())
            refs.append(item.toObject().value(u"ref"_s).toString());
        return refs;
    };
    QVERIFY(cloudRefs().contains(u"theirs"_s));
    m_cloud->failNext(u"get"_s, 429, u"RESOURCE_EXHAUSTED"_s);
    QVERIFY(!QCoro::waitFor(sync().pushLibrary()));
    QVERIFY(cloudRefs().contains(u"theirs"_s));
}

void MediaSyncServiceTest::pushOverAnUnreadableCopyMakesItReadable()
{
    const QString uid = signIn();
    m_cloud->putDocument(QStringLiteral("userLibrary/") + uid,
                         QJsonObject{{u"favourites"_s, QJsonArray{QJsonObject{{u"kind"_s, u"youtube"_s}, {u"ref"_s, QString(17 << 20, u'x')}}}}});
    m_library->library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("mine"), QStringLiteral("M")));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), QStringList{u"mine"_s});
    QVERIFY(g_lines.filter(QStringLiteral("Library pull error")).isEmpty());
    // What another device had put there is gone without a removal: no device may read the absence
    // of its records as one.
    const QJsonValue mark = m_cloud->document(QStringLiteral("userLibrary/") + uid)->value(u"incomplete"_s);
    QVERIFY(mark.isString() && !mark.toString().isEmpty());
}

QTEST_GUILESS_MAIN(MediaSyncServiceTest)
namespace {

QStringList cloudFavouriteRefs(const std::optional<QJsonObject> &document)
{
    QStringList refs;
    if (document) {
        for (const QJsonValue &item : document->value(u"favourites"_s).toArray())
            refs.append(item.toObject().value(u"ref"_s).toString());
    }
    refs.sort();
    return refs;
}

QStringList trackRefs(const QJsonArray &tracks)
{
    QStringList refs;
    for (const QJsonValue &item : tracks)
        refs.append(item.toObject().value(u"ref"_s).toString());
    refs.sort();
    return refs;
}

} // namespace

void MediaSyncServiceTest::manyRemovedFavouritesStayRemoved_data()
{
    QTest::addColumn<bool>("syncOff");
    QTest::addRow("removed while synced") << false;
    // The removals stay on this device until it syncs again; the first thing it does then is pull.
    QTest::addRow("removed while sync was off, then pulled") << true;
}

// More favourites removed at once than the removal stamps keep (600 of 601): none comes back, by
// the push or by the pull, while one that another device added meanwhile stays.
void MediaSyncServiceTest::manyRemovedFavouritesStayRemoved()
{
    QFETCH(bool, syncOff);
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    QJsonArray stored;
    for (int i = 0; i < 600; ++i)
        stored.append(LibraryTrack::youtube(u"gone%1"_s.arg(i)).toJson());
    stored.append(LibraryTrack::youtube(u"kept"_s).toJson());
    m_prefs->setInt(library::LibraryService::kSchemaVersionKey, library::LibraryService::kSchemaVersion);
    m_prefs->setString(library::LibraryService::kFavouritesKey, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    m_library->library.reload();
    QVERIFY(QCoro::waitFor(m_library->library.untilLoaded()));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)).size(), 601);

    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    two.library->library.toggleFavourite(LibraryTrack::youtube(u"theirs"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)).size(), 602);

    act(*m_prefs, *m_library, m_videos);
    if (syncOff)
        m_prefs->setBool(MediaSyncService::kLibrarySwitch, false);
    for (int i = 0; i < 600; ++i)
        QVERIFY(!m_library->library.toggleFavourite(LibraryTrack::youtube(u"gone%1"_s.arg(i))));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    m_prefs->setBool(MediaSyncService::kLibrarySwitch, true);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), (QStringList{u"kept"_s, u"theirs"_s}));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), (QStringList{u"kept"_s, u"theirs"_s}));
    // And after a restart over the same preferences.
    m_library.reset();
    m_library = library::install(*m_prefs, m_videos.sync(), cloud());
    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), (QStringList{u"kept"_s, u"theirs"_s}));
}

void MediaSyncServiceTest::manyRemovalsReachADeviceThatPulledBeforeThem_data()
{
    QTest::addColumn<QString>("first");
    QTest::addRow("it pulls first") << u"pull"_s;
    // A save pushes before any pull: the push itself must not write them back.
    QTest::addRow("a save of it pushes first") << u"save"_s;
    // A copy some push wrote without entries it could not keep: an absence there proves nothing.
    QTest::addRow("the copy is marked incomplete") << u"incomplete"_s;
}

// A second device that pulled all 601 favourites before 600 of them were removed on the first
// (more than the removal stamps keep): its next sync drops every one of them, so neither its push
// nor the first device's next pull brings back the ones whose stamps were trimmed away, while a
// favourite it added itself since its last sync stays.
void MediaSyncServiceTest::manyRemovalsReachADeviceThatPulledBeforeThem()
{
    QFETCH(QString, first);
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    QJsonArray stored;
    for (int i = 0; i < 600; ++i)
        stored.append(LibraryTrack::youtube(u"gone%1"_s.arg(i)).toJson());
    stored.append(LibraryTrack::youtube(u"kept"_s).toJson());
    m_prefs->setInt(library::LibraryService::kSchemaVersionKey, library::LibraryService::kSchemaVersion);
    m_prefs->setString(library::LibraryService::kFavouritesKey, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    m_library->library.reload();
    QVERIFY(QCoro::waitFor(m_library->library.untilLoaded()));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));

    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*two.library).size(), 601);
    // Not yet in the cloud when the removals come: this device's own.
    two.prefs.setBool(MediaSyncService::kLibrarySwitch, false);
    two.library->library.toggleFavourite(LibraryTrack::youtube(u"mine"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    two.prefs.setBool(MediaSyncService::kLibrarySwitch, true);

    // Removed offline, then pushed at once: the copy carries the newest 500 stamps only.
    act(*m_prefs, *m_library, m_videos);
    m_prefs->setBool(MediaSyncService::kLibrarySwitch, false);
    for (int i = 0; i < 600; ++i)
        QVERIFY(!m_library->library.toggleFavourite(LibraryTrack::youtube(u"gone%1"_s.arg(i))));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    m_prefs->setBool(MediaSyncService::kLibrarySwitch, true);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), (QStringList{u"kept"_s}));
    if (first == u"incomplete"_s) {
        QJsonObject copy = *m_cloud->document(path);
        copy.insert(u"incomplete"_s, true);
        m_cloud->putDocument(path, copy);
    }

    act(two.prefs, *two.library, two.videos);
    if (first == u"save"_s) {
        two.library->library.toggleFavourite(LibraryTrack::youtube(u"later"_s));
        QTRY_COMPARE(sync().pushesUnderWay(), 0);
        QCOMPARE(favouriteRefs(*two.library), (QStringList{u"kept"_s, u"later"_s, u"mine"_s}));
        QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), (QStringList{u"kept"_s, u"later"_s, u"mine"_s}));
    }
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    if (first == u"incomplete"_s) {
        // Nothing is dropped on an absence alone: the 100 whose stamps were trimmed stay.
        QCOMPARE(favouriteRefs(*two.library).size(), 102);
        return;
    }
    QStringList left{u"kept"_s, u"mine"_s};
    if (first == u"save"_s)
        left.insert(1, u"later"_s);
    QCOMPARE(favouriteRefs(*two.library), left);
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), left);

    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), left);
    // And after a restart of the second device over its preferences.
    two.library.reset();
    two.library = library::install(two.prefs, two.videos.sync(), two.cloud);
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*two.library), left);
}

// A favourite removed while a push's write waits for the cloud: that push ends, then one more
// pushes the list as it is now, so the copy ends without it (the push under way never writes its
// older list after a newer one).
void MediaSyncServiceTest::changeDuringAPushIsPushedAfterIt()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    // Two saves in a row: the second's push waits for the first's (two at once had one write its
    // list over the other's, and a favourite went from the cloud).
    m_library->library.toggleFavourite(LibraryTrack::youtube(u"a"_s));
    m_library->library.toggleFavourite(LibraryTrack::youtube(u"b"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), (QStringList{u"a"_s, u"b"_s}));
    const int commits = m_cloud->requestCount(u"commit"_s);
    const std::shared_ptr<testsupport::ResponseGate> gate = m_cloud->holdNext(u"commit"_s);
    m_library->library.toggleFavourite(LibraryTrack::youtube(u"c"_s));
    QTRY_COMPARE(m_cloud->requestCount(u"commit"_s), commits + 1);
    QVERIFY(!m_library->library.toggleFavourite(LibraryTrack::youtube(u"b"_s)));
    QCOMPARE(sync().pushesUnderWay(), 2);
    gate->open();
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QCOMPARE(m_cloud->requestCount(u"commit"_s), commits + 2);
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), (QStringList{u"a"_s, u"c"_s}));
}

// A push reads and writes the account ledger on a worker, over a copy: while the worker holds it,
// the stored ledger is as it was (a large library's ledger takes the UI thread a while), and once it
// answers, the favourite saved is claimed for the account, synced and in the cloud.
void MediaSyncServiceTest::pushKeepsItsLedgerOnAWorker()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const QString key = MediaSyncService::syncedRecordsKey(QLatin1StringView("userLibrary"));
    QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"a"_s)));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    const std::optional<QString> before = m_prefs->getString(key);
    QVERIFY(before);
    {
        testsupport::HeldReads held;
        QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"b"_s)));
        // The claim's read, and the save's (the library's text is built on a worker too).
        QTRY_COMPARE(held.started(), 2);
        QVERIFY(held.thread() != QThread::currentThread());
        QCOMPARE(m_prefs->getString(key), before);
        QCOMPARE(sync().pushesUnderWay(), 1);
        held.release();
        QTRY_COMPARE(sync().pushesUnderWay(), 0);
    }
    QCOMPARE(platform::SyncedRecords(*m_prefs, key).madeUnder(u"favourite:"_s + LibraryTrack::youtube(u"b"_s).id()), uid);
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), (QStringList{u"a"_s, u"b"_s}));
}

// A pulled library is merged on a worker: the UI thread goes on meanwhile, and a favourite added
// then is kept beside the pulled ones (the merge is made again over it), in memory and saved.
void MediaSyncServiceTest::pullMergesOnAWorkerAndKeepsAChangeMadeMeanwhile()
{
    const QString uid = signIn();
    QJsonArray pulled;
    for (int i = 0; i < 3000; ++i)
        pulled.append(LibraryTrack::youtube(u"p%1"_s.arg(i)).toJson());
    m_cloud->putDocument(u"userLibrary/"_s + uid, QJsonObject{{u"favourites"_s, pulled}});
    std::optional<bool> done;
    {
        testsupport::HeldReads held;
        auto pulling = sync().pullLibrary().then([&done](bool ok) { done = ok; });
        // Each read before the merge held on a worker in turn, then the merge.
        QVERIFY(passReadsBeforeTheMerge(held));
        QVERIFY(held.thread() != QThread::currentThread());
        QVERIFY(!done);
        QVERIFY(m_library->library.favourites().isEmpty());
        QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"mine"_s)));
        held.release();
        QTRY_VERIFY(done.has_value());
    }
    QVERIFY(*done);
    QCOMPARE(m_library->library.favourites().size(), 3001);
    QVERIFY(m_library->library.isFavourite(LibraryTrack::youtube(u"mine"_s)));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    m_library.reset();
    m_library = library::install(*m_prefs, m_videos.sync(), cloud());
    QVERIFY(QCoro::waitFor(m_library->library.untilLoaded()));
    QCOMPARE(m_library->library.favourites().size(), 3001);
    QVERIFY(m_library->library.isFavourite(LibraryTrack::youtube(u"mine"_s)));
}

// What the user removes while a pulled library is merged on a worker (held here and in the cloud
// copy) stays removed: the merge made again over the changed lists does not bring it back from the
// copy it read before, here, in the cloud after the next push and pull, and after a restart. With
// offline, the push after the merge cannot read the copy, so nothing of the cloud can set the
// library right after the merge.
void MediaSyncServiceTest::removalsDuringAWorkerMergeStayRemoved_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("offline");
    QTest::newRow("favourite, its push lands") << u"favourite"_s << false;
    QTest::newRow("favourite, its push cannot read the copy") << u"favourite"_s << true;
    QTest::newRow("playlist") << u"playlist"_s << false;
    QTest::newRow("playlist, its push cannot read the copy") << u"playlist"_s << true;
    QTest::newRow("playlist track") << u"track"_s << false;
    QTest::newRow("playlist track, its push cannot read the copy") << u"track"_s << true;
}

void MediaSyncServiceTest::removalsDuringAWorkerMergeStayRemoved()
{
    QFETCH(QString, removed);
    QFETCH(bool, offline);
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const LibraryTrack gone = LibraryTrack::youtube(u"gone"_s);
    library::LibraryService &library = m_library->library;
    library.toggleFavourite(gone);
    library.toggleFavourite(LibraryTrack::youtube(u"kept"_s));
    const QString list = library.createPlaylist(u"Shared"_s).id;
    library.addToPlaylist(list, gone);
    library.addToPlaylist(list, LibraryTrack::youtube(u"kept"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QJsonObject copy = *m_cloud->document(path);
    QJsonArray favourites = copy.value(u"favourites"_s).toArray();
    favourites.append(LibraryTrack::youtube(u"theirs"_s).toJson());
    copy.insert(u"favourites"_s, favourites);
    m_cloud->putDocument(path, copy);
    std::optional<bool> done;
    {
        testsupport::HeldReads held;
        auto pulling = sync().pullLibrary().then([&done](bool ok) { done = ok; });
        QVERIFY(passReadsBeforeTheMerge(held));
        QVERIFY(!done);
        if (offline)
            m_cloud->failNext(u"get"_s, 503, u"UNAVAILABLE"_s);
        if (removed == u"favourite"_s)
            QVERIFY(!library.toggleFavourite(gone));
        else if (removed == u"playlist"_s)
            library.deletePlaylist(list);
        else
            library.removeFromPlaylist(list, gone);
        held.release();
        QTRY_VERIFY(done.has_value());
        QTRY_COMPARE(sync().pushesUnderWay(), 0);
    }
    QVERIFY(*done);
    const auto holds = [&](const library::LibraryService &l) {
        if (removed == u"favourite"_s)
            return l.isFavourite(gone);
        const std::optional<audio::AudioPlaylist> playlist = l.playlistFor(list);
        if (removed == u"playlist"_s)
            return playlist.has_value();
        return playlist && playlist->tracks.size() != 1;
    };
    const QStringList favouritesAfter =
        removed == u"favourite"_s ? QStringList{u"kept"_s, u"theirs"_s} : QStringList{u"gone"_s, u"kept"_s, u"theirs"_s};
    QCOMPARE(favouriteRefs(*m_library), favouritesAfter);
    QVERIFY(!holds(library));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), favouritesAfter);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), favouritesAfter);
    QVERIFY(!holds(library));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    m_library.reset();
    m_library = library::install(*m_prefs, m_videos.sync(), cloud());
    QVERIFY(QCoro::waitFor(m_library->library.untilLoaded()));
    QVERIFY(!holds(m_library->library));
}

// A push whose read of the copy or whose write gets no answer ends as soon as the account signs
// out or the sync is switched off, not at its time limit, and the next push runs at once.
void MediaSyncServiceTest::pushEndsWhenTheCloudGoesAway_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("signOut");
    QTest::newRow("reading the copy, signed out") << u"get"_s << true;
    QTest::newRow("reading the copy, switched off") << u"get"_s << false;
    QTest::newRow("writing, signed out") << u"commit"_s << true;
    QTest::newRow("writing, switched off") << u"commit"_s << false;
}

void MediaSyncServiceTest::pushEndsWhenTheCloudGoesAway()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, signOut);
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"first"_s)));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    const int requests = m_cloud->requestCount(endpoint);
    // The call given up on says when it ends, after its answer is let through below.
    QLoggingCategory::setFilterRules(u"corvane.library.debug=true"_s);
    const auto gate = m_cloud->holdNext(endpoint);
    const auto opening = qScopeGuard([&gate] {
        gate->open();
        QLoggingCategory::setFilterRules(QString());
    });
    QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"second"_s)));
    QTRY_COMPARE(m_cloud->requestCount(endpoint), requests + 1);
    QCOMPARE(sync().pushesUnderWay(), 1);
    if (signOut)
        QCoro::waitFor(m_auth->signOut());
    else
        m_prefs->setBool(MediaSyncService::kLibrarySwitch, false);
    // Well inside the calls' own time limit (MediaSyncService::kTimeoutMs).
    QTRY_COMPARE_WITH_TIMEOUT(sync().pushesUnderWay(), 0, MediaSyncService::kTimeoutMs / 2);
    QVERIFY(!gate->isOpen());
    if (signOut)
        QCOMPARE(signIn(), uid);
    else
        m_prefs->setBool(MediaSyncService::kLibrarySwitch, true);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QVERIFY(!gate->isOpen());
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), (QStringList{u"first"_s, u"second"_s}));
    QVERIFY(!g_lines.contains(u"[MediaSync] A call given up on has ended"_s));
    gate->open();
    QTRY_VERIFY(g_lines.contains(u"[MediaSync] A call given up on has ended"_s));
}

void MediaSyncServiceTest::pushGivenUpOnKeepsTheAddedTrack_data()
{
    QTest::addColumn<bool>("pullFirst");
    QTest::newRow("pull after") << true;
    QTest::newRow("push after") << false;
}

// A track added to a playlist, its push given up on (the switch turned off while the write waited)
// and the write then failing: nothing of it is marked synced, so the next sync does not read the
// track as removed on another device and take it out of the playlist.
void MediaSyncServiceTest::pushGivenUpOnKeepsTheAddedTrack()
{
    QFETCH(bool, pullFirst);
    signIn();
    const QString list = m_library->library.createPlaylist(u"Shared"_s).id;
    m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t1"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    const int requests = m_cloud->requestCount(u"commit"_s);
    m_cloud->failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    QLoggingCategory::setFilterRules(u"corvane.library.debug=true"_s);
    const auto gate = m_cloud->holdNext(u"commit"_s);
    const auto opening = qScopeGuard([&gate] {
        gate->open();
        QLoggingCategory::setFilterRules(QString());
    });
    m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t2"_s));
    QTRY_COMPARE(m_cloud->requestCount(u"commit"_s), requests + 1);
    m_prefs->setBool(MediaSyncService::kLibrarySwitch, false);
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    gate->open();
    QTRY_VERIFY(g_lines.contains(u"[MediaSync] A call given up on has ended"_s));
    QVERIFY(!m_prefs->getString(u"media_lastsynced_userLibrary"_s).value_or(QString()).contains(u"/yt:t2"_s));
    m_prefs->setBool(MediaSyncService::kLibrarySwitch, true);
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(pullFirst ? sync().pullLibrary() : sync().pushLibrary()));
    QStringList refs;
    const std::optional<audio::AudioPlaylist> after = m_library->library.playlistFor(list);
    QVERIFY(after);
    for (const LibraryTrack &track : after->tracks)
        refs.append(track.ref);
    QCOMPARE(refs, (QStringList{u"t1"_s, u"t2"_s}));
}

// A pull held while it works out which records the copy removed, and the sync switched off
// meanwhile: the removal it read is not applied to the library, the favourite stays.
void MediaSyncServiceTest::pullSwitchedOffWhileItWorksOutRemovalsDropsNothing()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const LibraryTrack shared = LibraryTrack::youtube(u"shared"_s, u"S"_s);
    m_library->library.toggleFavourite(shared);
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QJsonObject copy = *m_cloud->document(path);
    copy.insert(u"favourites"_s, QJsonArray());
    const QJsonObject ahead{{u"at"_s, u"2999-01-01T00:00:00.000Z"_s}, {u"removed"_s, true}};
    copy.insert(u"deleted"_s, QJsonObject{{u"favourite:"_s + shared.id(), ahead}});
    m_cloud->putDocument(path, copy);
    std::optional<bool> done;
    {
        testsupport::HeldReads held;
        auto pulling = sync().pullLibrary().then([&done](bool ok) { done = ok; });
        for (int read = 1; read < kReadsBeforeTheMerge; ++read) {
            QTRY_COMPARE(held.started(), read);
            held.passOne();
        }
        QTRY_COMPARE(held.started(), kReadsBeforeTheMerge);
        m_prefs->setBool(MediaSyncService::kLibrarySwitch, false);
        held.release();
        QTRY_VERIFY(done.has_value());
        QTRY_COMPARE(sync().pushesUnderWay(), 0);
    }
    QVERIFY(*done);
    QVERIFY(m_library->library.isFavourite(shared));
}

void MediaSyncServiceTest::pushUnderWayWhenAnotherAccountSignsIn_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("reading the copy") << u"get"_s;
    QTest::newRow("writing") << u"commit"_s;
}

// One account's push held at the cloud while the user signs out and another account signs in: the
// second account's documents get nothing of the first's, neither from that push (let through late)
// nor from the pushes after it, and the first account's own document keeps what it held.
void MediaSyncServiceTest::pushUnderWayWhenAnotherAccountSignsIn()
{
    QFETCH(QString, endpoint);
    const QString alice = signIn(u"alice-sub"_s);
    QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"aliceFirst"_s)));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    const int requests = m_cloud->requestCount(endpoint);
    QLoggingCategory::setFilterRules(u"corvane.library.debug=true"_s);
    const auto gate = m_cloud->holdNext(endpoint);
    const auto opening = qScopeGuard([&gate] {
        gate->open();
        QLoggingCategory::setFilterRules(QString());
    });
    QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"aliceSecond"_s)));
    QTRY_COMPARE(m_cloud->requestCount(endpoint), requests + 1);
    QCOMPARE(sync().pushesUnderWay(), 1);

    QCoro::waitFor(m_auth->signOut());
    const QString bob = signIn(u"bob-sub"_s);
    QVERIFY(bob != alice);
    const QString bobPath = u"userLibrary/"_s + bob;
    m_cloud->putDocument(bobPath, object(R"({"favourites":[{"kind":"youtube","ref":"bobFav"}]})"));
    QTRY_COMPARE_WITH_TIMEOUT(sync().pushesUnderWay(), 0, MediaSyncService::kTimeoutMs / 2);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(bobPath)), (QStringList{u"bobFav"_s}));
    QCOMPARE(favouriteRefs(*m_library), (QStringList{u"bobFav"_s}));

    // The held call let through: it lands (or not) in the first account's document only.
    gate->open();
    QTRY_VERIFY(g_lines.contains(u"[MediaSync] A call given up on has ended"_s));
    QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"bobSecond"_s)));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(bobPath)), (QStringList{u"bobFav"_s, u"bobSecond"_s}));
    const QStringList aliceCloud = cloudFavouriteRefs(m_cloud->document(u"userLibrary/"_s + alice));
    QVERIFY2(aliceCloud.contains(u"aliceFirst"_s), qPrintable(aliceCloud.join(u',')));
    QVERIFY2(!aliceCloud.contains(u"bobFav"_s) && !aliceCloud.contains(u"bobSecond"_s), qPrintable(aliceCloud.join(u',')));

    // Back on the first account, its favourites come back whole.
    QCoro::waitFor(m_auth->signOut());
    QCOMPARE(signIn(u"alice-sub"_s), alice);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    const QStringList aliceHere = favouriteRefs(*m_library);
    QVERIFY2(aliceHere.contains(u"aliceFirst"_s) && !aliceHere.contains(u"bobFav"_s), qPrintable(aliceHere.join(u',')));
}

// A pull whose merge ends with nothing merged (the library read again meanwhile) records none of
// the pulled records as synced here: the next push keeps them in the cloud.
void MediaSyncServiceTest::pullNotMergedMarksNothingSynced()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    m_cloud->putDocument(path, object(R"({"favourites":[{"kind":"youtube","ref":"p1"},{"kind":"youtube","ref":"p2"}]})"));
    std::optional<bool> done;
    {
        testsupport::HeldReads held;
        auto pulling = sync().pullLibrary().then([&done](bool ok) { done = ok; });
        QVERIFY(passReadsBeforeTheMerge(held));
        m_library->library.reload();
        held.release();
        QTRY_VERIFY(done.has_value());
    }
    QVERIFY(m_library->library.favourites().isEmpty());
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), (QStringList{u"p1"_s, u"p2"_s}));
}

// A push that throws (a store below it failing) leaves no push of the library waiting behind it:
// the next one runs and writes.
void MediaSyncServiceTest::pushThatThrowsLetsTheNextOneRun()
{
    const QString uid = signIn();
    m_library->library.toggleFavourite(LibraryTrack::youtube(u"a"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    bool throwing = true;
    // The library's sync over a store that throws while throwing holds.
    MediaSyncService failing({.prefs = m_prefs.get(),
                              .library = &m_library->library,
                              .history = &m_library->history,
                              .docs = [&throwing, docs = m_docs.get()]() -> platform::CloudDocs * {
                                  if (throwing)
                                      throw std::runtime_error("store failed");
                                  return docs;
                              },
                              .videoPlaylists = m_videos.sync(),
                              .policy = m_policy.get()});
    std::optional<bool> threw;
    auto first = [](std::optional<bool> &threw, MediaSyncService &sync) -> QCoro::Task<> {
        try {
            co_await sync.pushLibrary();
            threw = false;
        } catch (const std::runtime_error &) {
            threw = true;
        }
    }(threw, failing);
    QTRY_VERIFY(threw.has_value());
    QVERIFY(*threw);
    throwing = false;
    std::optional<bool> done;
    auto pushing = failing.pushLibrary().then([&done](bool ok) { done = ok; });
    QTRY_VERIFY(done.has_value());
    QVERIFY(*done);
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(u"userLibrary/"_s + uid)), QStringList{u"a"_s});
}

// A track another device added to a shared playlist survives this device's push of the same
// playlist (which it has not pulled since); a track this device removed from it stays removed.
void MediaSyncServiceTest::playlistTracksOfAnotherDeviceSurviveThisPush()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const QString list = pushedPlaylist(u"Shared"_s);
    QVERIFY(!list.isEmpty());

    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    two.library->library.addToPlaylist(list, LibraryTrack::youtube(u"t2"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);

    act(*m_prefs, *m_library, m_videos);
    m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t3"_s));
    m_library->library.removeFromPlaylist(list, LibraryTrack::youtube(u"t0"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    const QJsonArray lists = m_cloud->document(path)->value(u"playlists"_s).toArray();
    QCOMPARE(lists.size(), 1);
    QCOMPARE(trackRefs(lists.at(0).toObject().value(u"tracks"_s).toArray()), (QStringList{u"t1"_s, u"t2"_s, u"t3"_s}));
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QStringList here;
    const std::optional<audio::AudioPlaylist> mine = m_library->library.playlistFor(list);
    QVERIFY(mine);
    for (const LibraryTrack &track : mine->tracks)
        here.append(track.ref);
    here.sort();
    QCOMPARE(here, (QStringList{u"t1"_s, u"t2"_s, u"t3"_s}));
}

// A track removed from a shared playlist on one device (no removal stamp names a playlist's track)
// leaves the other device's copy of the playlist at its next sync, whether it pulls first or a save
// of it pushes first, and neither its push nor the first device's next pull brings it back. A copy
// marked incomplete proves nothing by a missing track.
void MediaSyncServiceTest::playlistTrackRemovedOnOneDeviceLeavesTheOther_data()
{
    QTest::addColumn<QString>("first");
    QTest::addRow("it pulls first") << u"pull"_s;
    QTest::addRow("a save of it pushes first") << u"save"_s;
    QTest::addRow("the copy is marked incomplete") << u"incomplete"_s;
}

void MediaSyncServiceTest::playlistTrackRemovedOnOneDeviceLeavesTheOther()
{
    QFETCH(QString, first);
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const QString list = pushedPlaylist(u"Shared"_s);
    QVERIFY(!list.isEmpty());

    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(playlistRefs(two.library->library, list), (QStringList{u"t0"_s, u"t1"_s}));

    act(*m_prefs, *m_library, m_videos);
    m_library->library.removeFromPlaylist(list, LibraryTrack::youtube(u"t0"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QCOMPARE(trackRefs(m_cloud->document(path)->value(u"playlists"_s).toArray().at(0).toObject().value(u"tracks"_s).toArray()),
             QStringList{u"t1"_s});
    if (first == u"incomplete"_s) {
        QJsonObject copy = *m_cloud->document(path);
        copy.insert(u"incomplete"_s, true);
        m_cloud->putDocument(path, copy);
    }

    act(two.prefs, *two.library, two.videos);
    QStringList left{u"t1"_s};
    if (first == u"save"_s) {
        two.library->library.addToPlaylist(list, LibraryTrack::youtube(u"t2"_s));
        QTRY_COMPARE(sync().pushesUnderWay(), 0);
        left.append(u"t2"_s);
        QCOMPARE(playlistRefs(two.library->library, list), left);
    }
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    if (first == u"incomplete"_s) {
        QCOMPARE(playlistRefs(two.library->library, list), (QStringList{u"t0"_s, u"t1"_s}));
        return;
    }
    QCOMPARE(playlistRefs(two.library->library, list), left);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QStringList inCloud = trackRefs(m_cloud->document(path)->value(u"playlists"_s).toArray().at(0).toObject().value(u"tracks"_s).toArray());
    inCloud.sort();
    QCOMPARE(inCloud, left);
    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(playlistRefs(m_library->library, list), left);
}

// A device that only ever pulls, from a copy whose favourites another device keeps replacing
// (each removal stamped there): what it keeps as synced with the account stays what it holds,
// not every record it ever pulled.
void MediaSyncServiceTest::deviceThatOnlyPullsKeepsItsSyncedSetBounded()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    platform::FakeClock clock;
    const auto syncedHere = [this] {
        const QJsonObject kept =
            QJsonDocument::fromJson(m_prefs->getString(u"media_lastsynced_userLibrary"_s).value_or(QString()).toUtf8()).object();
        QStringList records;
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            for (const QJsonValue &record : it.value().toArray())
                records.append(record.toString());
        }
        records.sort();
        return records;
    };
    for (int i = 0; i < 6; ++i) {
        QJsonObject removals;
        for (int j = 0; j < i; ++j) {
            removals.insert(u"favourite:"_s + LibraryTrack::youtube(u"f%1"_s.arg(j)).id(),
                            QJsonObject{{u"at"_s, platform::DeletionRecords::timeText(clock.now().toUTC())}, {u"removed"_s, true}});
        }
        m_cloud->putDocument(path, QJsonObject{{u"favourites"_s, QJsonArray{LibraryTrack::youtube(u"f%1"_s.arg(i)).toJson()}},
                                               {u"deleted"_s, removals}});
        clock.advance(1000);
        QVERIFY(QCoro::waitFor(sync().pullLibrary()));
        QCOMPARE(favouriteRefs(*m_library), QStringList{u"f%1"_s.arg(i)});
    }
    QCOMPARE(syncedHere(), QStringList{u"favourite:"_s + LibraryTrack::youtube(u"f5"_s).id()});
}

// A second device removes a favourite it pulled while its pushes fail: pulls of the copy that
// still holds it, a restart over the same preferences and another pull leave it removed, and the
// next push that lands takes it out of the cloud and off the first device.
void MediaSyncServiceTest::removalWhosePushFailedStaysRemovedThroughPullsAndARestart()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"f1"_s)));
    QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"f2"_s)));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));

    auto two = std::make_unique<Device>(cloud());
    act(two->prefs, *two->library, two->videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*two->library), (QStringList{u"f1"_s, u"f2"_s}));
    m_cloud->failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    QVERIFY(!two->library->library.toggleFavourite(LibraryTrack::youtube(u"f1"_s)));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), (QStringList{u"f1"_s, u"f2"_s}));
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*two->library), QStringList{u"f2"_s});

    // The same device started again over its preferences.
    two->library.reset();
    two->library = library::install(two->prefs, two->videos.sync(), two->cloud);
    act(two->prefs, *two->library, two->videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*two->library), QStringList{u"f2"_s});
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), QStringList{u"f2"_s});

    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(favouriteRefs(*m_library), QStringList{u"f2"_s});
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(cloudFavouriteRefs(m_cloud->document(path)), QStringList{u"f2"_s});
}

// A track removed from a shared playlist on one device while the other, offline, takes it out and
// puts it back: the later add is what the user last did, and it stays on both.
void MediaSyncServiceTest::playlistTrackAddedAgainAfterItsRemovalElsewhereStays()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const QString list = pushedPlaylist(u"Shared"_s);
    QVERIFY(!list.isEmpty());
    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    act(*m_prefs, *m_library, m_videos);
    m_library->library.removeFromPlaylist(list, LibraryTrack::youtube(u"t0"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);

    act(two.prefs, *two.library, two.videos);
    m_cloud->failNext(u"get"_s, 503, u"UNAVAILABLE"_s);
    two.library->library.removeFromPlaylist(list, LibraryTrack::youtube(u"t0"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    m_cloud->failNext(u"get"_s, 503, u"UNAVAILABLE"_s);
    two.library->library.addToPlaylist(list, LibraryTrack::youtube(u"t0"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(playlistRefs(two.library->library, list), (QStringList{u"t0"_s, u"t1"_s}));
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(playlistRefs(two.library->library, list), (QStringList{u"t0"_s, u"t1"_s}));
    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(playlistRefs(m_library->library, list), (QStringList{u"t0"_s, u"t1"_s}));
}

// A track taken out of a synced playlist and put back: the UI thread only notes it, and a worker
// takes it out of the stored last-synced set (a set of a large library takes a while to read).
void MediaSyncServiceTest::trackPutBackLeavesTheSyncedSetOnAWorker()
{
    signIn();
    const QString key = u"media_lastsynced_userLibrary"_s;
    const QString list = pushedPlaylist(u"Mine"_s);
    QVERIFY(!list.isEmpty());
    // Taken out while the copy cannot be read (so the set still names it), then put back.
    const QString record = takenOutWhileOffline(list);
    QVERIFY(!record.isEmpty());
    const std::optional<QString> before = m_prefs->getString(key);
    m_cloud->failNext(u"get"_s, 503, u"UNAVAILABLE"_s);
    {
        testsupport::HeldReads held;
        m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t0"_s));
        // The synced set's, and the save's (the push's claim waits behind the first).
        QTRY_COMPARE(held.started(), 2);
        QVERIFY(held.thread() != QThread::currentThread());
        QCOMPARE(m_prefs->getString(key), before);
        held.release();
        QTRY_COMPARE(sync().pushesUnderWay(), 0);
    }
    QTRY_VERIFY(!m_prefs->getString(key).value_or(QString()).contains(record));
    QVERIFY(m_prefs->getString(key).value_or(QString()).contains(u"track:"_s + list + u'/' + LibraryTrack::youtube(u"t1"_s).id()));
}

namespace {

// What a store holds, in a store of its own: the file a program leaves as it ends, read by the next start.
std::unique_ptr<platform::PrefsStore> storeCopyOf(const platform::PrefsStore &prefs)
{
    auto copy = std::make_unique<platform::PrefsStore>();
    for (const QString &key : prefs.keys()) {
        const QVariant value = prefs.value(key);
        switch (value.typeId()) {
        case QMetaType::Bool:
            copy->setBool(key, value.toBool());
            break;
        case QMetaType::Double:
            copy->setDouble(key, value.toDouble());
            break;
        case QMetaType::QStringList:
            copy->setStringList(key, value.toStringList());
            break;
        case QMetaType::QString:
            copy->setString(key, value.toString());
            break;
        default:
            copy->setInt(key, value.toLongLong());
        }
    }
    return copy;
}

} // namespace

namespace {

// Holds the sync's work on its stored values over exactly keys on its worker, each piece until it
// is passed (or all are released).
class HeldStoredWork : public testsupport::HeldGate {
public:
    HeldStoredWork(MediaSyncService &sync, QStringList keys)
        : m_sync(sync)
    {
        m_sync.setStoredWorkWatchForTests([keys = std::move(keys), arrive = arrival()](const QStringList &worked) {
            if (worked == keys)
                arrive();
        });
    }
    ~HeldStoredWork()
    {
        release();
        m_sync.setStoredWorkWatchForTests({});
    }

private:
    MediaSyncService &m_sync;
};

} // namespace

void MediaSyncServiceTest::trackPutBackAsTheProgramQuitsStaysAfterARestart_data()
{
    QTest::addColumn<bool>("killed");
    QTest::addRow("quits") << false;
    QTest::addRow("killed") << true;
}

// A track taken out of a synced playlist and put back just before the program quits (or is killed,
// with its save stored and nothing run after it), while the worker that takes it out of the stored
// synced set has not run: the next start does not count it synced, so another device's earlier
// removal of it (the copy lacks it) does not take it away here.
void MediaSyncServiceTest::trackPutBackAsTheProgramQuitsStaysAfterARestart()
{
    QFETCH(bool, killed);
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const QString key = u"media_lastsynced_userLibrary"_s;
    const QString list = pushedPlaylist(u"Mine"_s);
    QVERIFY(!list.isEmpty());
    const QString record = takenOutWhileOffline(list);
    QVERIFY(!record.isEmpty());
    std::unique_ptr<platform::PrefsStore> restarted;
    if (killed) {
        const QString saved = library::LibraryService::kPlaylistsKey;
        QVERIFY(!m_prefs->getString(saved).value_or(QString()).contains(u"t0"_s));
        {
            // The synced set's work is held on its worker; the library's save goes on and is stored.
            HeldStoredWork held(sync(), {key});
            m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t0"_s));
            QTRY_COMPARE(held.started(), 1);
            QTRY_VERIFY(m_prefs->getString(saved).value_or(QString()).contains(u"t0"_s));
            restarted = storeCopyOf(*m_prefs);
        }
        m_library.reset();
    } else {
        testsupport::HeldReads held;
        m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t0"_s));
        // The synced set's and the save's.
        QTRY_COMPARE(held.started(), 2);
        m_library.reset();
        restarted = storeCopyOf(*m_prefs);
        QVERIFY(!restarted->getString(key).value_or(QString()).contains(record));
    }

    // The other device had taken t0 out of the copy before.
    QJsonObject copy = *m_cloud->document(path);
    QJsonArray playlists = copy.value(u"playlists"_s).toArray();
    QJsonObject playlist = playlists.at(0).toObject();
    QJsonArray tracks;
    for (const QJsonValue &track : playlist.value(u"tracks"_s).toArray()) {
        if (track.toObject().value(u"ref"_s).toString() != u"t0"_s)
            tracks.append(track);
    }
    playlist.insert(u"tracks"_s, tracks);
    playlists.replace(0, playlist);
    copy.insert(u"playlists"_s, playlists);
    m_cloud->putDocument(path, copy);

    testsupport::VideoPlaylistsOfATest videos;
    auto again = library::install(*restarted, videos.sync(), cloud());
    act(*restarted, *again, videos);
    QVERIFY(QCoro::waitFor(again->library.untilLoaded()));
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(playlistRefs(again->library, list), (QStringList{u"t0"_s, u"t1"_s}));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    // The new start's synced set no longer names it.
    QTRY_VERIFY(!restarted->getString(key).value_or(QString()).contains(record));
    again.reset();
}

namespace {

// The records a store's ledger counts as synced with uid (none while it is another account's).
QSet<QString> syncedWith(const platform::PrefsStore &prefs, const QString &key, const QString &uid)
{
    const QJsonObject ledger = QJsonDocument::fromJson(prefs.getString(key).value_or(QString()).toUtf8()).object();
    QSet<QString> ids;
    if (ledger.value(u"uid"_s).toString() != uid)
        return ids;
    for (const QJsonValue &id : ledger.value(u"ids"_s).toArray())
        ids.insert(id.toString());
    return ids;
}


// How a store's push marks its ledger: the keys its mark works on, whether its copy landed, and the
// records the ledger holds synced with the account once it has.
struct LedgerMark {
    const char *collection;
    QStringList keys;
    std::function<QCoro::Task<bool>()> push;
    std::function<bool()> landed;
    QSet<QString> synced;
};

} // namespace

// Pushes with mark.push, holds the stored work over mark.keys that begins after the copy landed
// (work over the same keys before it, the claim's, goes on), and checks that meanwhile the ledger
// holds nothing synced with uid and the work is not on this thread, then that the push marks what
// it should. A mark made on this thread starts no such work, and the wait for it fails.
void MediaSyncServiceTest::checkLedgerMarkedOnAWorker(const QString &uid, const LedgerMark &mark)
{
    const QString key = MediaSyncService::syncedRecordsKey(QLatin1StringView(mark.collection));
    QVERIFY(syncedWith(*m_prefs, key, uid).isEmpty());
    {
        HeldStoredWork held(sync(), mark.keys);
        QCoro::Task<bool> pushing = mark.push();
        for (int passed = 0;; ++passed) {
            QVERIFY2(QTest::qWaitFor([&] { return held.started() > passed; }), "no mark of the landed copy began on a worker");
            if (mark.landed())
                break;
            held.passOne();
        }
        QVERIFY(held.thread() != QThread::currentThread());
        QVERIFY(syncedWith(*m_prefs, key, uid).isEmpty());
        held.release();
        QVERIFY(QCoro::waitFor(std::move(pushing)));
    }
    QCOMPARE(syncedWith(*m_prefs, key, uid), mark.synced);
    for (const QString &record : mark.synced)
        QCOMPARE(platform::SyncedRecords(*m_prefs, key).madeUnder(record), uid);
}

// The play history's account ledger is worked on a worker too: the records are not marked synced
// while the mark's work after the copy landed is held, and once the push ends the history's plays
// are the ones the ledger holds synced with the account (and made under it).
void MediaSyncServiceTest::playHistoryKeepsItsLedgerOnAWorker()
{
    const QString uid = signIn();
    QStringList entries;
    QSet<QString> records;
    for (int i = 0; i < 3; ++i) {
        const library::PlayedEntry entry{LibraryTrack::youtube(u"h%1"_s.arg(i), u"Song"_s), 1000 - i, 1};
        entries.append(QString::fromUtf8(QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact)));
        records.insert(u"recent:"_s + LibraryTrack::youtube(u"h%1"_s.arg(i)).id());
    }
    QVERIFY(m_prefs->setStringList(library::PlayHistoryService::kHistoryKey, entries));
    m_library.reset();
    m_library = library::install(*m_prefs, m_videos.sync(), cloud());
    QVERIFY(QCoro::waitFor(m_library->history.untilLoaded()));
    checkLedgerMarkedOnAWorker(uid, {"userPlayHistory",
                                     {MediaSyncService::syncedRecordsKey(QLatin1StringView("userPlayHistory"))},
                                     [this] { return sync().pushPlayHistory(); },
                                     [&] {
                                         const std::optional<QJsonObject> copy = m_cloud->document(u"userPlayHistory/"_s + uid);
                                         return copy && copy->value(u"recent"_s).toArray().size() == 3;
                                     },
                                     records});
}

// So are the online-video playlists', for a store that tells its changes.
void MediaSyncServiceTest::videoPlaylistsKeepTheirLedgerOnAWorker()
{
    const QString uid = signIn();
    *m_videos.playlists = QJsonArray{QJsonObject{{u"id"_s, u"vp1"_s}, {u"name"_s, u"Clips"_s}, {u"entries"_s, QJsonArray()}}};
    checkLedgerMarkedOnAWorker(uid, {"userVideoPlaylists",
                                     {MediaSyncService::syncedRecordsKey(QLatin1StringView("userVideoPlaylists")),
                                      u"media_lastsynced_userVideoPlaylists"_s},
                                     [this] { return sync().pushVideoPlaylists(); },
                                     [&] {
                                         const std::optional<QJsonObject> copy = m_cloud->document(u"userVideoPlaylists/"_s + uid);
                                         return copy && copy->value(u"playlists"_s).toArray().size() == 1;
                                     },
                                     {u"vp1"_s}});
    QCOMPARE(m_cloud->document(u"userVideoPlaylists/"_s + uid)->value(u"playlists"_s).toArray().size(), 1);
}

// A copy marked incomplete (written once without entries of others) is whole again for the devices
// whose pushes landed after the mark: a track one of them takes out of a shared playlist then leaves
// the other at its next pull, and neither device's later push brings it back.
void MediaSyncServiceTest::copyMarkedIncompleteIsWholeAgainAfterAPushThatFits()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const QString list = m_library->library.createPlaylist(u"Shared"_s).id;
    m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t1"_s));
    m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t0"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QJsonObject copy = *m_cloud->document(path);
    copy.insert(u"incomplete"_s, true);
    m_cloud->putDocument(path, copy);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    const QJsonValue mark = m_cloud->document(path)->value(u"incomplete"_s);
    QVERIFY2(mark.isString() && !mark.toString().isEmpty(), qPrintable(documentText(path)));

    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(playlistRefs(two.library->library, list), (QStringList{u"t0"_s, u"t1"_s}));

    act(*m_prefs, *m_library, m_videos);
    m_library->library.removeFromPlaylist(list, LibraryTrack::youtube(u"t0"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QCOMPARE(m_cloud->document(path)->value(u"incomplete"_s), mark);

    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(playlistRefs(two.library->library, list), QStringList{u"t1"_s});
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(trackRefs(m_cloud->document(path)->value(u"playlists"_s).toArray().at(0).toObject().value(u"tracks"_s).toArray()),
             QStringList{u"t1"_s});
    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(playlistRefs(m_library->library, list), QStringList{u"t1"_s});
}

// One device overwrites a copy no device can read, losing the track another device had put in their
// shared playlist; its later pushes fit. The other device, which has not pushed since, keeps the
// track (the copy's lacking it is no removal), and its next push puts it back for both.
void MediaSyncServiceTest::deviceThatHasNotPushedSinceALossKeepsWhatTheCopyLacks()
{
    const QString uid = signIn();
    const QString path = u"userLibrary/"_s + uid;
    const QString list = m_library->library.createPlaylist(u"Shared"_s).id;
    m_library->library.addToPlaylist(list, LibraryTrack::youtube(u"t1"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);

    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    two.library->library.addToPlaylist(list, LibraryTrack::youtube(u"t2"_s));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QCOMPARE(trackRefs(m_cloud->document(path)->value(u"playlists"_s).toArray().at(0).toObject().value(u"tracks"_s).toArray()),
             (QStringList{u"t1"_s, u"t2"_s}));

    // Past what any device can read: the first device's next push replaces it with its own.
    QJsonObject copy = *m_cloud->document(path);
    copy.insert(u"favourites"_s, QJsonArray{QJsonObject{{u"kind"_s, u"youtube"_s}, {u"ref"_s, QString(17 << 20, u'x')}}});
    m_cloud->putDocument(path, copy);
    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QVERIFY(m_library->library.toggleFavourite(LibraryTrack::youtube(u"f1"_s)));
    QTRY_COMPARE(sync().pushesUnderWay(), 0);
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(trackRefs(m_cloud->document(path)->value(u"playlists"_s).toArray().at(0).toObject().value(u"tracks"_s).toArray()),
             QStringList{u"t1"_s});
    QVERIFY(m_cloud->document(path)->value(u"incomplete"_s).isString());

    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(playlistRefs(two.library->library, list), (QStringList{u"t1"_s, u"t2"_s}));
    QVERIFY(QCoro::waitFor(sync().pushLibrary()));
    QCOMPARE(trackRefs(m_cloud->document(path)->value(u"playlists"_s).toArray().at(0).toObject().value(u"tracks"_s).toArray()),
             (QStringList{u"t1"_s, u"t2"_s}));
    act(*m_prefs, *m_library, m_videos);
    QVERIFY(QCoro::waitFor(sync().pullLibrary()));
    QCOMPARE(playlistRefs(m_library->library, list), (QStringList{u"t1"_s, u"t2"_s}));
}

// A play history whose entries would take the document past what a read takes (long titles): the
// push writes its newest entries within the list budget, and another device reads it.
void MediaSyncServiceTest::playHistoryPastTheBudgetIsPushedReadable()
{
    const QString uid = signIn();
    QStringList entries;
    for (int i = 0; i < 50; ++i) {
        const library::PlayedEntry entry{LibraryTrack::youtube(u"h%1"_s.arg(i), QString(300000, u'x')), 1000 - i, 1};
        entries.append(QString::fromUtf8(QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact)));
    }
    QVERIFY(m_prefs->setStringList(library::PlayHistoryService::kHistoryKey, entries));
    m_library.reset();
    m_library = library::install(*m_prefs, m_videos.sync(), cloud());
    QVERIFY(QCoro::waitFor(m_library->history.untilLoaded()));
    QCOMPARE(m_library->history.recent().size(), 50);
    QVERIFY(QCoro::waitFor(sync().pushPlayHistory()));
    const QJsonArray pushed = m_cloud->document(u"userPlayHistory/"_s + uid)->value(u"recent"_s).toArray();
    QVERIFY(pushed.size() > 30);
    QVERIFY(pushed.size() < 50);
    QVERIFY(platform::CloudValues::storedSize(pushed) <= platform::CloudValues::kPushedListBudget);
    QCOMPARE(pushed.at(0).toObject().value(u"track"_s).toObject().value(u"ref"_s).toString(), u"h0"_s);

    Device two{cloud()};
    act(two.prefs, *two.library, two.videos);
    QVERIFY(QCoro::waitFor(sync().pullPlayHistory()));
    QCOMPARE(two.library->history.recent().size(), pushed.size());
}

#include "mediasyncservicetest.moc"
