/*
 * Tests the online-video playlist store and the page state that shows it, over a preferences store
 * and a fake clock that hold nothing from the test before. Playlists go in through
 * createPlaylist() and addEntry(), as stored JSON, or through applyRemoteSync(). They are checked
 * in what playlists() and exportForSync() return, in the saved preference, and in two counters:
 * the push hook and the changed signal. The counters are compared apart because a merge notifies
 * without pushing. The saved JSON must be in the preferences before the store first reads them, so
 * tests of stored forms write it before they build the store.
 */
#include "downloadsui/onlinevideoplaylistservice.h"
#include "downloadsui/onlinevideoplaylistspagestate.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using downloadsui::OnlineVideoPlaylist;
using downloadsui::OnlineVideoPlaylistEntry;
using downloadsui::OnlineVideoPlaylistService;

namespace {

// Text that is not a JSON array gives an empty array and no error, so a typing mistake in a
// literal shows up only as playlists missing from the result.
QJsonArray parse(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).array(); }

// Keeps the playlist's order and any repeats, so a comparison with this list checks where an entry
// was put and that a URL was not added twice.
QStringList entryUrls(const OnlineVideoPlaylist &playlist)
{
    QStringList urls;
    for (const OnlineVideoPlaylistEntry &entry : playlist.entries)
        urls << entry.url;
    return urls;
}

// Keeps the store's order, which the tests rely on to tell a new playlist put first from a merged
// one put last.
QStringList names(const QList<OnlineVideoPlaylist> &playlists)
{
    QStringList out;
    for (const OnlineVideoPlaylist &playlist : playlists)
        out << playlist.name;
    return out;
}

} // namespace

// The playlists store over in-memory preferences, in virtual wall time.
class OnlineVideoPlaylistServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so rows cannot
    // see each other's saved playlists.
    void init();
    void createAddAndRemove();
    void storedForms_data();
    void storedForms();
    void mergeIsAUnion();
    void unreadableValueIsKeptAside();
    void openableLinks_data();
    void openableLinks();
    void screenStateMadeInCodeShowsTheStore();

private:
    // The stores built in the tests get a bare pointer to this, so it has to outlive them; they
    // are locals of the test functions and end first.
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeClock> m_clock;
};

void OnlineVideoPlaylistServiceTest::init()
{
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_clock = std::make_unique<platform::FakeClock>();
    // The last three digits, 123, are milliseconds. They make it visible that an entry's ts keeps
    // milliseconds and that an id is the same time multiplied by 1000.
    m_clock->setWallTime(QDateTime::fromMSecsSinceEpoch(1718028202123, Qt::UTC));
}

// A blank name makes nothing; a trimmed one goes first with a microsecond id; one URL stays once
// per playlist (the first), in another playlist too; every save outside a merge pushes.
void OnlineVideoPlaylistServiceTest::createAddAndRemove()
{
    OnlineVideoPlaylistService store(m_prefs.get());
    int pushes = 0;
    store.setPushHook([&pushes] { ++pushes; });
    QSignalSpy changed(&store, &OnlineVideoPlaylistService::changed);

    QCOMPARE(store.createPlaylist(QStringLiteral("   ")), std::nullopt);
    // The refused name must not even write an empty list: the key stays absent, and the push count
    // stays at zero.
    QVERIFY(!m_prefs->contains(OnlineVideoPlaylistService::prefsKey));
    QCOMPARE(pushes, 0);

    const std::optional<QString> first = store.createPlaylist(QStringLiteral("Older"));
    const std::optional<QString> second = store.createPlaylist(QStringLiteral("  Music videos  "));
    QVERIFY(first && second);
    // 1718028202123 ms times 1000 gives 1718028202123000 microseconds, behind the prefix "pl_".
    QCOMPARE(*first, QStringLiteral("pl_1718028202123000"));
    QVERIFY(*second != *first); // made within one microsecond of the clock
    QCOMPARE(names(store.playlists()), (QStringList{QStringLiteral("Music videos"), QStringLiteral("Older")}));

    const QString url = QStringLiteral("https://video.test/watch/1");
    QVERIFY(store.addEntry(*second, url, QStringLiteral("First title"), std::nullopt, false));
    // Moves the time on, so that a second add which rewrote the existing entry would show in its
    // ts as well as in its title.
    m_clock->advance(5);
    QVERIFY(!store.addEntry(*second, url, QStringLiteral("Second title"), std::nullopt, true));
    QVERIFY(store.addEntry(*first, url, QStringLiteral("Elsewhere"), QStringLiteral("https://img.test/t.jpg"), true));
    // Without a playlist id the add goes to the first playlist, "Music videos", which already
    // holds this URL, so it is refused as a duplicate.
    QVERIFY(!store.addEntry(std::nullopt, url, {}, std::nullopt, false));
    QVERIFY(!store.addEntry(QStringLiteral("pl_unknown"), QStringLiteral("https://x.test/"), {}, std::nullopt, false));
    QVERIFY(store.addEntry(*second, QStringLiteral("https://video.test/watch/2"), {}, std::nullopt, false));

    const OnlineVideoPlaylist music = store.playlists().first();
    // New entries go to the front: watch/2 was added last and stands first, and the older URL is
    // now last.
    QCOMPARE(entryUrls(music), (QStringList{QStringLiteral("https://video.test/watch/2"), url}));
    QCOMPARE(music.entries.last().title, QStringLiteral("First title"));
    QCOMPARE(music.entries.last().ts, 1718028202123);
    // Two creations and three accepted adds make five. The blank name, the two duplicates and the
    // unknown playlist id count for nothing, in the hook or in the signal.
    QCOMPARE(pushes, 5);
    QCOMPARE(changed.size(), 5);

    // What was saved reads back the same in a new run, including a thumbnail and the flag.
    OnlineVideoPlaylistService again(m_prefs.get());
    again.initialize();
    QCOMPARE(again.exportForSync(), store.exportForSync());
    // The last playlist is "Older", whose single entry was added with a thumbnail and with the
    // flag set.
    QCOMPARE(again.playlists().last().entries.first().thumb, std::optional<QString>(QStringLiteral("https://img.test/t.jpg")));
    QVERIFY(again.playlists().last().entries.first().yt);

    store.removeEntry(*second, url);
    QCOMPARE(entryUrls(store.playlists().first()), QStringList{QStringLiteral("https://video.test/watch/2")});
    store.deletePlaylist(QStringLiteral("pl_unknown")); // still saves and notifies
    // Five from before, one for the removed entry and one for deleting an id that no playlist has.
    QCOMPARE(changed.size(), 7);
    store.deletePlaylist(*first);
    QCOMPARE(names(store.playlists()), QStringList{QStringLiteral("Music videos")});
}

void OnlineVideoPlaylistServiceTest::storedForms_data()
{
    // The first column is the raw saved value and the others are what must be read from it. ts and
    // yt describe the first entry, and entries is how many were kept.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("ts");
    QTest::addColumn<bool>("yt");
    QTest::addColumn<int>("entries");

    QTest::addRow("ts as digits") << QByteArray(R"([{"id":"pl_1","name":"A","entries":[{"url":"u","ts":"1700000000123","yt":true}]}])")
                                  << "pl_1"
                                  << "A" << qint64(1700000000123) << true << 1;
    // Text is not taken for a boolean: "true" in quotes reads as false, while a ts written as
    // digits in quotes, in the row above, is taken as a number.
    QTest::addRow("ts missing, yt as text") << QByteArray(R"([{"id":"pl_1","name":"A","entries":[{"url":"u","yt":"true"}]}])")
                                            << "pl_1"
                                            << "A" << qint64(0) << false << 1;
    QTest::addRow("fractional ts truncated") << QByteArray(R"([{"id":"pl_1","name":"A","entries":[{"url":"u","ts":12.9}]}])")
                                             << "pl_1"
                                             << "A" << qint64(12) << false << 1;
    // A numeric id becomes its text, "42", and a missing name becomes "Playlist".
    QTest::addRow("no name, numeric id") << QByteArray(R"([{"id":42,"entries":[{"url":"u"}]}])")
                                         << "42"
                                         << "Playlist" << qint64(0) << false << 1;
    // Of the three list items only the object becomes a playlist, and of its three entries only
    // the one with a URL is kept. The missing id reads as empty text and does not drop the
    // playlist.
    QTest::addRow("no id, non-objects skipped") << QByteArray(R"([3,"x",{"name":"B","entries":[1,{"url":"u"},null]}])")
                                                << ""
                                                << "B" << qint64(0) << false << 1;
    QTest::addRow("entries not a list") << QByteArray(R"([{"id":"pl_2","name":"C","entries":{"url":"u"}}])")
                                        << "pl_2"
                                        << "C" << qint64(0) << false << 0;
}

void OnlineVideoPlaylistServiceTest::storedForms()
{
    QFETCH(QByteArray, stored);
    m_prefs->setString(OnlineVideoPlaylistService::prefsKey, QString::fromUtf8(stored));
    OnlineVideoPlaylistService store(m_prefs.get());
    store.initialize();
    QCOMPARE(store.playlists().size(), 1);
    const OnlineVideoPlaylist playlist = store.playlists().first();
    QTEST(playlist.id, "id");
    QTEST(playlist.name, "name");
    QTEST(int(playlist.entries.size()), "entries");
    // The row whose entries are not a list leaves nothing to look at, and first() must not be
    // called on an empty list. Its ts and yt columns are therefore not compared.
    if (!playlist.entries.isEmpty()) {
        QTEST(playlist.entries.first().ts, "ts");
        QTEST(playlist.entries.first().yt, "yt");
        QCOMPARE(playlist.entries.first().thumb, std::nullopt);
    }
}

// Local names stay, remote entries go at the end, a missing remote playlist deletes nothing, a
// remote playlist without an id is skipped, and the merge's save does not push.
void OnlineVideoPlaylistServiceTest::mergeIsAUnion()
{
    m_prefs->setString(OnlineVideoPlaylistService::prefsKey, QStringLiteral(
                                                                 R"([{"id":"pl_1","name":"Mine","entries":[{"url":"a","ts":1}]},{"id":"pl_2","name":"Kept","entries":[]},)"
                                                                 R"({"name":"Local only, no id","entries":[]}])"));
    OnlineVideoPlaylistService store(m_prefs.get());
    int pushes = 0;
    store.setPushHook([&pushes] { ++pushes; });
    QSignalSpy changed(&store, &OnlineVideoPlaylistService::changed);

    // initialize() was not called, so the saved playlists have to be read without it; otherwise
    // the merge would start from an empty list and lose "Mine" and "Kept".
    store.applyRemoteSync(parse(R"([{"id":"pl_1","name":"Renamed","entries":[{"url":"b"},{"url":"a"},{"url":"c"}]},)"
                                R"({"name":"No id","entries":[{"url":"z"}]},"junk",)"
                                R"({"id":"pl_3","name":"From the cloud","entries":[{"url":"d"}]}])"));
    const QList<OnlineVideoPlaylist> merged = store.playlists();
    QCOMPARE(names(merged), (QStringList{QStringLiteral("Mine"), QStringLiteral("Kept"), QStringLiteral("Local only, no id"),
                                         QStringLiteral("From the cloud")}));
    // The local "a" keeps its place, the remote "a" is dropped as a duplicate, and "b" and "c"
    // follow in the order the remote list has them.
    QCOMPARE(entryUrls(merged.first()), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(entryUrls(merged.last()), QStringList{QStringLiteral("d")});
    QCOMPARE(pushes, 0);
    QVERIFY(!store.isApplyingRemote());
    QCOMPARE(changed.size(), 1);
    // No push does not mean no save: the merged list must already be in the preferences, in the
    // same form that the export gives.
    QCOMPARE(QJsonDocument::fromJson(m_prefs->getString(OnlineVideoPlaylistService::prefsKey)->toUtf8()).array(),
             store.exportForSync());

    // The same copy again adds nothing: no save, no notice.
    store.applyRemoteSync(parse(R"([{"id":"pl_3","entries":[{"url":"d"}]}])"));
    QCOMPARE(changed.size(), 1);
    store.createPlaylist(QStringLiteral("After the merge"));
    // Holding back the push lasts for the merge alone; the next ordinary save reaches the hook
    // again.
    QCOMPARE(pushes, 1);
}

// A value that is no list is set aside before the next save writes over it.
void OnlineVideoPlaylistServiceTest::unreadableValueIsKeptAside()
{
    const QString broken = QStringLiteral(R"([{"id":"pl_1","name":"Cut off)");
    m_prefs->setString(OnlineVideoPlaylistService::prefsKey, broken);
    OnlineVideoPlaylistService store(m_prefs.get());
    // Has to be set before the call that reads the broken value. Qt Test also fails the test if
    // the warning never comes, so this checks that the damage is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read")));
    QVERIFY(store.createPlaylist(QStringLiteral("New")));
    // The text is kept exactly as it was found, under a second key, because the save of "New" has
    // replaced it under the first.
    QCOMPARE(m_prefs->getString(OnlineVideoPlaylistService::unreadableKey), std::optional<QString>(broken));
    QCOMPARE(names(store.playlists()), QStringList{QStringLiteral("New")});
}

void OnlineVideoPlaylistServiceTest::openableLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("openable");
    // An openable link needs the http or https scheme, in any letter case, and a host. The rows
    // below break one condition each: another scheme, an empty host, a space in the host, and a
    // scheme that runs script.
    QTest::addRow("https") << "https://video.test/watch?v=1" << true;
    QTest::addRow("HTTP in capitals") << "HTTP://video.test/" << true;
    QTest::addRow("ftp") << "ftp://files.test/video.mp4" << false;
    QTest::addRow("no host") << "https:///path" << false;
    QTest::addRow("does not parse") << "http://exa mple.test/" << false;
    QTest::addRow("javascript") << "javascript:alert(1)" << false;
}

void OnlineVideoPlaylistServiceTest::openableLinks()
{
    QFETCH(QString, url);
    QTEST(OnlineVideoPlaylistService::isOpenableUrl(url), "openable");
}

// Makes a main() with a QCoreApplication, which is enough here because no test opens a window, and
// its event loop is what the QTRY checks run on.
QTEST_GUILESS_MAIN(OnlineVideoPlaylistServiceTest)
// The playlists screen's state made in C++ over a store, with no QML engine to start it: it shows
// the store's playlists once it has read them and is drawn again at each change of the store.
void OnlineVideoPlaylistServiceTest::screenStateMadeInCodeShowsTheStore()
{
    OnlineVideoPlaylistService store(m_prefs.get());
    const std::optional<QString> id = store.createPlaylist(QStringLiteral("Clips"));
    QVERIFY(id);
    QVERIFY(store.addEntry(*id, QStringLiteral("https://video.test/watch/1"), QStringLiteral("One"), std::nullopt, false));
    downloadsui::OnlineVideoPlaylistsPageState state(downloadsui::VideoPlaylistViews{store});
    // The state is still loading when its constructor returns, and the load ends once the event
    // loop runs. That is why the next check waits instead of comparing at once.
    QVERIFY(state.isLoading());
    QTRY_VERIFY(!state.isLoading());
    QCOMPARE(state.playlists().size(), 1);
    const QVariantMap row = state.playlists().at(0).toMap();
    QCOMPARE(row.value(QStringLiteral("name")).toString(), QStringLiteral("Clips"));
    QCOMPARE(row.value(QStringLiteral("entries")).toList().size(), 1);

    QSignalSpy redrawn(&state, &downloadsui::OnlineVideoPlaylistsPageState::playlistsChanged);
    QVERIFY(store.createPlaylist(QStringLiteral("Later")));
    // Checked without waiting: the state has to follow the store within the createPlaylist() call
    // itself.
    QVERIFY(!redrawn.isEmpty());
    QCOMPARE(state.playlists().size(), 2);
    // Deleting through the state must change the store too, so both are counted; "Later" is what
    // remains.
    state.deletePlaylist(*id);
    QCOMPARE(store.playlists().size(), 1);
    QCOMPARE(state.playlists().size(), 1);
}

#include "onlinevideoplaylistservicetest.moc"
