#include "downloadsui/install.h"
#include "downloadsui/onlinevideoplaylistservice.h"
#include "library/install.h"
#include "library/mediasyncservice.h"
#include "platform/prefsstore.h"
#include "support/loopbackcloud.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using downloadsui::OnlineVideoPlaylistService;
using library::MediaSyncService;

namespace {

QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

// Every push the saves started has had its answer (a loaded machine may take seconds).
constexpr int kPushSettles = 30000;

QStringList names(const QList<downloadsui::OnlineVideoPlaylist> &playlists)
{
    QStringList out;
    for (const auto &p : playlists)
        out << p.name;
    return out;
}

QStringList urls(const downloadsui::OnlineVideoPlaylist &playlist)
{
    QStringList out;
    for (const auto &e : playlist.entries)
        out << e.url;
    return out;
}

} // namespace

// The cloud copy of the online-video playlists against the loopback cloud, wired as the program
// wires it: the store's saves push its export into userVideoPlaylists/{uid}, and a pull merges the
// document back into the store without pushing.
class VideoPlaylistSyncTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savesPushTheStoreToTheUsersDocument();
    void pullMergesTheCloudCopyWithoutPushing();
    void badDocumentsLeaveTheStore_data();
    void badDocumentsLeaveTheStore();
    void nobodySignedInWritesNothing_data();
    void nobodySignedInWritesNothing();
    void listThatCouldNotBeReadRemovesNothing();
    void keepRulesOfTheCloudCopy_data();
    void keepRulesOfTheCloudCopy();

private:
    QString signIn() { return m_cloud->signInWithProvider(); }
    int commits() const { return m_cloud->server.requestCount(u"commit"_s); }
    OnlineVideoPlaylistService &store() const { return *m_store; }

    std::unique_ptr<testsupport::LoopbackCloud> m_cloud;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<OnlineVideoPlaylistService> m_store;
    std::unique_ptr<library::Installed> m_library;
};

void VideoPlaylistSyncTest::init()
{
    m_cloud = std::make_unique<testsupport::LoopbackCloud>();
    QVERIFY(m_cloud->start());
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    // As the composition root: the library's sync services, then the playlists' push hook and the
    // playlists' part of the media sync.
    m_store = std::make_unique<OnlineVideoPlaylistService>(m_prefs.get());
    m_library = library::install(*m_prefs, downloadsui::videoPlaylistSync(*m_store), {.auth = m_cloud->auth.get(), .docs = m_cloud->docs.get(), .policy = &m_cloud->policy});
    downloadsui::installVideoPlaylists(*m_store, [sync = &m_library->sync] { sync->startVideoPlaylistsPush(); });
}

void VideoPlaylistSyncTest::cleanup()
{
    // The case's store pushes nothing more.
    store().setPushHook({});
    // A push still on its way would outlive this case's cloud and run into the next case.
    QTRY_COMPARE_WITH_TIMEOUT(m_library->sync.pushesUnderWay(), 0, kPushSettles);
    m_library.reset();
    m_store.reset();
    m_cloud.reset();
    platform::PrefsStore::setInstance(nullptr);
    m_prefs.reset();
}

void VideoPlaylistSyncTest::savesPushTheStoreToTheUsersDocument()
{
    const QString uid = signIn();
    const int before = commits();
    const std::optional<QString> id = store().createPlaylist(u"Cats"_s);
    QVERIFY(id);
    QTRY_COMPARE(commits(), before + 1);
    QVERIFY(store().addEntry(*id, u"https://video.test/watch?v=1"_s, u"First cat"_s, u"https://img.test/1.jpg"_s, true));
    QTRY_COMPARE(commits(), before + 2);
    // The document holds what the store holds, under the user's own id.
    QTRY_VERIFY(m_cloud->server.document(u"userVideoPlaylists/"_s + uid)
                && m_cloud->server.document(u"userVideoPlaylists/"_s + uid)->value(u"playlists"_s).toArray().first().toObject().value(u"entries"_s).toArray().size() == 1);
    const QJsonArray stored = m_cloud->server.document(u"userVideoPlaylists/"_s + uid)->value(u"playlists"_s).toArray();
    QCOMPARE(stored.size(), 1);
    const QJsonObject playlist = stored.first().toObject();
    QCOMPARE(playlist.value(u"id"_s).toString(), *id);
    QCOMPARE(playlist.value(u"name"_s).toString(), u"Cats"_s);
    const QJsonObject entry = playlist.value(u"entries"_s).toArray().first().toObject();
    QCOMPARE(entry.value(u"url"_s).toString(), u"https://video.test/watch?v=1"_s);
    QCOMPARE(entry.value(u"title"_s).toString(), u"First cat"_s);
    QCOMPARE(entry.value(u"thumb"_s).toString(), u"https://img.test/1.jpg"_s);
    QCOMPARE(entry.value(u"yt"_s).toBool(), true);
    QCOMPARE(stored, store().exportForSync());
    // A second add of the same link changes nothing and writes nothing.
    QVERIFY(!store().addEntry(*id, u"https://video.test/watch?v=1"_s, u"Again"_s, std::nullopt, true));
    QTRY_COMPARE_WITH_TIMEOUT(m_library->sync.pushesUnderWay(), 0, kPushSettles);
    QCOMPARE(commits(), before + 2);
}

void VideoPlaylistSyncTest::pullMergesTheCloudCopyWithoutPushing()
{
    const QString uid = signIn();
    const int first = commits();
    const QString cats = *store().createPlaylist(u"Cats"_s);
    store().addEntry(cats, u"https://video.test/a"_s, u"A"_s, std::nullopt, false);
    QTRY_COMPARE(commits(), first + 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_library->sync.pushesUnderWay(), 0, kPushSettles);
    // Another machine renamed the playlist, added an entry to it and made a playlist of its own.
    m_cloud->server.putDocument(u"userVideoPlaylists/"_s + uid,
                                QJsonObject{{u"playlists"_s, QJsonArray{
                                                                 QJsonObject{{u"id"_s, cats}, {u"name"_s, u"Renamed"_s}, {u"entries"_s, QJsonArray{QJsonObject{{u"url"_s, u"https://video.test/a"_s}, {u"title"_s, u"A elsewhere"_s}}, QJsonObject{{u"url"_s, u"https://video.test/b"_s}, {u"title"_s, u"B"_s}, {u"ts"_s, u"1700000000000"_s}}}}},
                                                                 QJsonObject{{u"id"_s, u"pl_remote"_s}, {u"name"_s, u"Dogs"_s}, {u"entries"_s, QJsonArray{}}},
                                                             }}});
    const int before = commits();
    QVERIFY(QCoro::waitFor(m_library->sync.pullVideoPlaylists()));
    const auto merged = store().playlists();
    QCOMPARE(names(merged), (QStringList{u"Cats"_s, u"Dogs"_s}));
    QCOMPARE(urls(merged.first()), (QStringList{u"https://video.test/a"_s, u"https://video.test/b"_s}));
    QCOMPARE(merged.first().entries.first().title, u"A"_s);
    QCOMPARE(merged.first().entries.last().ts, 1700000000000);
    // Saved here, and not pushed back by the merge.
    OnlineVideoPlaylistService reread(m_prefs.get());
    reread.initialize();
    QCOMPARE(names(reread.playlists()), (QStringList{u"Cats"_s, u"Dogs"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(m_library->sync.pushesUnderWay(), 0, kPushSettles); // the merge pushes nothing back
    QCOMPARE(commits(), before);
    // The next save pushes the union.
    store().addEntry(u"pl_remote"_s, u"https://video.test/c"_s, u"C"_s, std::nullopt, false);
    QTRY_COMPARE(commits(), before + 1);
    QTRY_COMPARE(m_cloud->server.document(u"userVideoPlaylists/"_s + uid)->value(u"playlists"_s).toArray(), store().exportForSync());
}

void VideoPlaylistSyncTest::badDocumentsLeaveTheStore_data()
{
    QTest::addColumn<QJsonObject>("document");
    QTest::addColumn<bool>("ok");
    QTest::addRow("playlists not a list") << object(R"({"playlists":{"id":"x"}})") << false;
    QTest::addRow("playlists missing") << object(R"({"other":[]})") << true;
    QTest::addRow("an empty document") << QJsonObject() << true;
    QTest::addRow("no usable playlist") << object(R"({"playlists":[7,"text",null,{"name":"no id"}]})") << true;
}

void VideoPlaylistSyncTest::badDocumentsLeaveTheStore()
{
    QFETCH(QJsonObject, document);
    QFETCH(bool, ok);
    const QString uid = signIn();
    const QString cats = *store().createPlaylist(u"Cats"_s);
    store().addEntry(cats, u"https://video.test/a"_s, u"A"_s, std::nullopt, false);
    const QJsonArray local = store().exportForSync();
    // The saves' pushes are done before the other device's document arrives: a push answered after
    // it would replace the document the pull is meant to meet.
    QTRY_COMPARE_WITH_TIMEOUT(m_library->sync.pushesUnderWay(), 0, kPushSettles);
    m_cloud->server.putDocument(u"userVideoPlaylists/"_s + uid, document);
    QCOMPARE(QCoro::waitFor(m_library->sync.pullVideoPlaylists()), ok);
    QCOMPARE(store().exportForSync(), local);
}

void VideoPlaylistSyncTest::nobodySignedInWritesNothing_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::addRow("nobody signed in") << false;
    // An anonymous account's playlists stay on the device as well.
    QTest::addRow("anonymous account") << true;
}

void VideoPlaylistSyncTest::nobodySignedInWritesNothing()
{
    QFETCH(bool, anonymous);
    if (anonymous)
        QVERIFY(!m_cloud->signInAnonymously().isEmpty());
    const int before = commits();
    QVERIFY(store().createPlaylist(u"Offline"_s));
    QVERIFY(QCoro::waitFor(m_library->sync.pushVideoPlaylists()));
    QVERIFY(QCoro::waitFor(m_library->sync.pullVideoPlaylists()));
    QTRY_COMPARE_WITH_TIMEOUT(m_library->sync.pushesUnderWay(), 0, kPushSettles); // nothing is written or sent
    QCOMPARE(commits(), before);
    QCOMPARE(m_cloud->server.requestCount(u"get"_s), 0);
    QCOMPARE(names(store().playlists()), QStringList{u"Offline"_s});
}

// The stored playlists cannot be read at a load (a damaged value): the synced playlists the store
// lost that way are no removals, and the other devices keep them; a later removal still is one.
void VideoPlaylistSyncTest::listThatCouldNotBeReadRemovesNothing()
{
    const QString uid = signIn();
    const std::optional<QString> lost = store().createPlaylist(u"Lost"_s);
    QVERIFY(lost);
    QVERIFY(QCoro::waitFor(m_library->sync.pushVideoPlaylists()));
    m_prefs->setString(OnlineVideoPlaylistService::prefsKey, u"[{damaged"_s);
    store().reload();
    const std::optional<QString> made = store().createPlaylist(u"Made"_s);
    QVERIFY(made);
    QVERIFY(QCoro::waitFor(m_library->sync.pushVideoPlaylists()));
    const QJsonObject copy = *m_cloud->server.document(u"userVideoPlaylists/"_s + uid);
    QVERIFY2(!copy.contains(u"deleted"_s), QJsonDocument(copy).toJson().constData());
    store().deletePlaylist(*made);
    QVERIFY(QCoro::waitFor(m_library->sync.pushVideoPlaylists()));
    const QJsonObject removals = m_cloud->server.document(u"userVideoPlaylists/"_s + uid)->value(u"deleted"_s).toObject();
    QCOMPARE(removals.keys(), QStringList{*made});
}

// The keep rules of a push and a pull, for the video playlists as the program wires them: a
// playlist of another device's in the copy survives this device's push and comes here with the
// next pull; one this device removed (signed in, sync off at the time) neither comes back with
// the pull nor stays in the cloud after the push; one the store could not read (a damaged value)
// is no removal, stays in the cloud and comes back with the pull.
void VideoPlaylistSyncTest::keepRulesOfTheCloudCopy_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addRow("another device's playlist") << u"theirs"_s;
    QTest::addRow("removed here") << u"removed"_s;
    QTest::addRow("the store read in part") << u"partial"_s;
}

void VideoPlaylistSyncTest::keepRulesOfTheCloudCopy()
{
    QFETCH(QString, rule);
    const QString uid = signIn();
    const QString path = u"userVideoPlaylists/"_s + uid;
    const QString kept = *store().createPlaylist(u"Kept"_s);
    const QString other = *store().createPlaylist(u"Other"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_library->sync.pushesUnderWay(), 0, kPushSettles);
    QVERIFY(QCoro::waitFor(m_library->sync.pushVideoPlaylists()));
    const auto idsIn = [](const QJsonArray &playlists) {
        QStringList ids;
        for (const QJsonValue &playlist : playlists)
            ids.append(playlist.toObject().value(u"id"_s).toString());
        ids.sort();
        return ids;
    };
    QStringList expected{kept, other};
    if (rule == u"theirs"_s) {
        QJsonObject copy = *m_cloud->server.document(path);
        QJsonArray playlists = copy.value(u"playlists"_s).toArray();
        playlists.append(QJsonObject{{u"id"_s, u"pl_theirs"_s}, {u"name"_s, u"Theirs"_s}, {u"entries"_s, QJsonArray{}}});
        copy.insert(u"playlists"_s, playlists);
        m_cloud->server.putDocument(path, copy);
        store().deletePlaylist(other);
        expected = QStringList{kept, u"pl_theirs"_s};
    } else if (rule == u"removed"_s) {
        m_prefs->setBool(MediaSyncService::kLibrarySwitch, false);
        store().deletePlaylist(other);
        QTRY_COMPARE_WITH_TIMEOUT(m_library->sync.pushesUnderWay(), 0, kPushSettles);
        m_prefs->setBool(MediaSyncService::kLibrarySwitch, true);
        QCOMPARE(idsIn(m_cloud->server.document(path)->value(u"playlists"_s).toArray()), (QStringList{kept, other}));
        QVERIFY(QCoro::waitFor(m_library->sync.pullVideoPlaylists()));
        QCOMPARE(idsIn(store().exportForSync()), QStringList{kept});
        expected = QStringList{kept};
    } else {
        m_prefs->setString(OnlineVideoPlaylistService::prefsKey, u"[{damaged"_s);
        store().reload();
        QVERIFY(store().playlists().isEmpty());
        QVERIFY(store().createPlaylist(u"Made"_s));
        expected.append(store().playlists().first().id);
        expected.sort();
    }
    expected.sort();
    QTRY_COMPARE_WITH_TIMEOUT(m_library->sync.pushesUnderWay(), 0, kPushSettles);
    QVERIFY(QCoro::waitFor(m_library->sync.pushVideoPlaylists()));
    QCOMPARE(idsIn(m_cloud->server.document(path)->value(u"playlists"_s).toArray()), expected);
    QVERIFY(QCoro::waitFor(m_library->sync.pullVideoPlaylists()));
    QCOMPARE(idsIn(store().exportForSync()), expected);
    // And once more, each way: nothing the rules kept or left out changes.
    QVERIFY(QCoro::waitFor(m_library->sync.pushVideoPlaylists()));
    QVERIFY(QCoro::waitFor(m_library->sync.pullVideoPlaylists()));
    QCOMPARE(idsIn(m_cloud->server.document(path)->value(u"playlists"_s).toArray()), expected);
    QCOMPARE(idsIn(store().exportForSync()), expected);
}

QTEST_GUILESS_MAIN(VideoPlaylistSyncTest)
#include "videoplaylistsynctest.moc"
