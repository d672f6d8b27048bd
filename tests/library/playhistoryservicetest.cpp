/*
 * Feeds a play history service with media items, stored preferences and pulled JSON, then checks
 * its recent list, artist counts, change signal, saved values and push callback. Each test gets a
 * new clock and empty preferences, with a service built over them. Building another service over
 * the same preferences acts as a restart, so tests write a preference first and then rebuild to
 * see how it is read. A small stored history is ready once the service has been told to load, a
 * large one has to be awaited, and a pull has to finish before its result is checked.
 */
#include "audio/audiomanager.h"
#include "audio/librarytrack.h"
#include "audio/nowplayingart.h"
#include "library/playhistoryservice.h"
#include "loadwatch.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "support/awaittask.h"
#include "support/heldreads.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

// Lets a MediaItem be the type of a test data column, as theEnginesItemsOfAFile_data needs. The
// macro specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(corvane::audio::MediaItem)

using namespace corvane;
using audio::LibraryTrack;
using library::PlayedEntry;
using library::PlayHistoryService;

namespace {

// An item as the engine publishes it for a library track.
audio::MediaItem itemFor(const QString &kind, const QString &ref, const QString &artist = {}, const QString &title = {})
{
    // Any kind other than the two named here gets the "local:" prefix, so a misspelt kind still
    // makes a local item instead of failing.
    const QString prefix = kind == QLatin1String("youtube")     ? QStringLiteral("yt:")
                           : kind == QLatin1String("directUrl") ? QStringLiteral("url:")
                                                                : QStringLiteral("local:");
    audio::MediaItem item;
    item.id = prefix + ref;
    item.title = title;
    item.artist = artist;
    // The reference travels twice, inside the id behind its prefix and bare under "url". For
    // "youtube" and "A" that is id "yt:A" and url "A".
    item.extras = {{QStringLiteral("trackId"), item.id}, {QStringLiteral("url"), ref}, {QStringLiteral("kind"), kind}};
    return item;
}

// Tests that leave the artist out share one, so their plays add up under the single artist key
// "artist".
audio::MediaItem videoItem(const QString &id, const QString &artist = QStringLiteral("Artist"))
{
    return itemFor(QStringLiteral("youtube"), id, artist, QStringLiteral("Song ") + id);
}

// Joins id and play count so that one comparison covers order, identity and count: "yt:A/2" is
// yt:A played twice. In "local:/m/b.mp3/1" only the part after the last slash is the count.
QStringList recentIds(const PlayHistoryService &history)
{
    QStringList ids;
    for (const PlayedEntry &entry : history.recent())
        ids.append(entry.track.id() + QLatin1Char('/') + QString::number(entry.n));
    return ids;
}

// Text that does not parse gives an empty array, and an empty object in the helper below, with no
// error. A typo in a literal therefore looks like a pull without elements.
QJsonArray jsonArray(const char *text) { return QJsonDocument::fromJson(text).array(); }
QJsonObject jsonObject(const char *text) { return QJsonDocument::fromJson(text).object(); }

} // namespace

// The play history over in-memory preferences, fed the engine's media items by hand: what a play
// records, what it saves and pushes, the artist rules and the merge of a pulled history.
class PlayHistoryServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void playsRecordNewestFirstWithCounts();
    void itemsThatNameNoLibraryTrackRecordNothing_data();
    void itemsThatNameNoLibraryTrackRecordNothing();
    void theEnginesItemsOfAFile_data();
    void theEnginesItemsOfAFile();
    void theFiftyFirstTrackDropsTheOldest();
    void savesAndReloadsSkippingBadElements();
    void artistNames_data();
    void artistNames();
    void looseKeysAndNormalisedAffinity();
    void mergeKeepsLaterTimeAndLargerCount();
    void mergeSkipsBadElementsAndPushesNothing();
    void timesAndCountsOutOfRangeAreSkipped_data();
    void timesAndCountsOutOfRangeAreSkipped();
    void largeHistoryIsReadOnAWorkerAndKeepsPlaysMadeMeanwhile();

private:
    // The order matters on destruction: members go in reverse, so the history goes before the
    // preferences it was given by reference.
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<PlayHistoryService> m_history;
    // Counts calls of the push callback since the last reset. Each service made here gets a
    // callback that captures the fixture, so they all add to this one number.
    int m_pushes = 0;
    void makeHistory();
};

void PlayHistoryServiceTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_prefs = std::make_unique<platform::PrefsStore>();
    makeHistory();
}

void PlayHistoryServiceTest::cleanup()
{
    // The history goes first, while the clock and preferences still exist. The preferences stay
    // until the next init replaces them, when no service refers to them any more.
    m_history.reset();
    m_clock.reset();
}

// Replaces the service but not the preferences, so what the last one saved is read back. The new
// service is constructed before the assignment destroys the old one. With a large stored history
// the load is still running on return, and the caller has to await untilLoaded().
void PlayHistoryServiceTest::makeHistory()
{
    m_pushes = 0;
    m_history = std::make_unique<PlayHistoryService>(*m_prefs, [this] { ++m_pushes; });
    m_history->ensureLoaded();
}

// A is played, then B, then A again. A returns to the front with count 2 instead of gaining a
// second row, because B came between its two plays.
void PlayHistoryServiceTest::playsRecordNewestFirstWithCounts()
{
    QSignalSpy changed(m_history.get(), &PlayHistoryService::changed);
    m_history->handleMediaItem(videoItem(QStringLiteral("A")));
    m_clock->advance(1000);
    m_history->handleMediaItem(videoItem(QStringLiteral("B")));
    // The engine republishing B (a pause, a better cover) is no new play.
    m_history->handleMediaItem(videoItem(QStringLiteral("B")));
    // Moves time on so that the check of the first entry's time shows the second play of A
    // renewing it, 2000 ms after the first.
    m_clock->advance(1000);
    m_history->handleMediaItem(videoItem(QStringLiteral("A")));
    QCOMPARE(recentIds(*m_history), (QStringList{QStringLiteral("yt:A/2"), QStringLiteral("yt:B/1")}));
    QCOMPARE(m_history->recent().first().at, m_clock->now().toMSecsSinceEpoch());
    // Four items went in but only three were plays: the repeated B neither signals, pushes nor
    // counts for the artist.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(m_pushes, 3);
    QCOMPARE(m_history->artists().value(QStringLiteral("artist")), 3);
}

void PlayHistoryServiceTest::itemsThatNameNoLibraryTrackRecordNothing_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVariantMap>("extras");
    // The id expected in the history, or empty when the item is to leave no entry.
    QTest::addColumn<QString>("recorded");
    QTest::addRow("plain file of the file queue") << QStringLiteral("/music/a.mp3")
                                                  << QVariantMap{{QStringLiteral("kind"), QStringLiteral("file")}} << QString();
    QTest::addRow("blank id") << QStringLiteral("  ") << QVariantMap{} << QString();
    QTest::addRow("prefix without a reference") << QStringLiteral("yt:") << QVariantMap{} << QString();
    QTest::addRow("prefix alone gives kind and reference") << QStringLiteral("url:https://a.example/x.mp3") << QVariantMap{}
                                                           << QStringLiteral("url:https://a.example/x.mp3?");
    // The same kind "file" as in the first row, but here the id has a known prefix, and that is
    // enough to record the play.
    QTest::addRow("unknown kind falls back to the prefix")
        << QStringLiteral("local:/m/b.mp3") << QVariantMap{{QStringLiteral("kind"), QStringLiteral("file")}}
        << QStringLiteral("local:/m/b.mp3");
}

// The items the audio engine publishes for a file, first the one made at once and then the one
// with its tags: a library track of a local file is a play of that file (once, whichever item comes);
// a file of the engine's plain file queue names no library track and is left out.
void PlayHistoryServiceTest::theEnginesItemsOfAFile_data()
{
    QTest::addColumn<audio::MediaItem>("item");
    QTest::addColumn<QString>("recorded");
    const QString file = QStringLiteral("/music/Tone.mp3");
    audio::MediaItem tagged = audio::NowPlayingArt::minimalItemForTrack(audio::LibraryTrack::local(file));
    tagged.title = QStringLiteral("A Tone");
    tagged.artist = QStringLiteral("Someone");
    QTest::addRow("a library track of a file") << audio::NowPlayingArt::minimalItemForTrack(audio::LibraryTrack::local(file))
                                               << QStringLiteral("local:/music/Tone.mp3");
    QTest::addRow("the same with its tags") << tagged << QStringLiteral("local:/music/Tone.mp3");
    QTest::addRow("a file of the plain file queue") << audio::NowPlayingArt::minimalItem(file) << QString();
}

void PlayHistoryServiceTest::theEnginesItemsOfAFile()
{
    QFETCH(audio::MediaItem, item);
    QFETCH(QString, recorded);
    m_history->handleMediaItem(item);
    // The second delivery stands for a republished item. It must neither add a row nor raise the
    // count, which is checked as 1 at the end.
    m_history->handleMediaItem(item);
    QCOMPARE(m_history->recent().size(), recorded.isEmpty() ? 0 : 1);
    // The checks below call first(), which needs a list that is not empty.
    if (recorded.isEmpty())
        return;
    const audio::LibraryTrack track = m_history->recent().first().track;
    QCOMPARE(track.id(), recorded);
    QCOMPARE(track.kind, audio::LibraryTrackKind::LocalFile);
    // A track without a title compares as an empty string here, so the check holds for untitled
    // items too.
    QCOMPARE(track.title.value_or(QString()), item.title);
    QCOMPARE(m_history->recent().first().n, qint64(1));
}

void PlayHistoryServiceTest::itemsThatNameNoLibraryTrackRecordNothing()
{
    QFETCH(QString, id);
    QFETCH(QVariantMap, extras);
    QFETCH(QString, recorded);
    audio::MediaItem item;
    item.id = id;
    item.extras = extras;
    m_history->handleMediaItem(item);
    // A missing item, as when nothing is playing, must neither add an entry nor remove the one
    // just made.
    m_history->handleMediaItem(std::nullopt);
    QCOMPARE(m_history->recent().size(), recorded.isEmpty() ? 0 : 1);
    if (!recorded.isEmpty())
        QCOMPARE(m_history->recent().first().track.id(), recorded);
}

void PlayHistoryServiceTest::theFiftyFirstTrackDropsTheOldest()
{
    // Plays v0 to v50. The clock stands still, so all have the same time and the order can come
    // only from the order of the plays. The limit of 50 pushes out v0 and leaves v1 last.
    for (int i = 0; i < 51; ++i)
        m_history->handleMediaItem(videoItem(QStringLiteral("v%1").arg(i)));
    QCOMPARE(m_history->recent().size(), 50);
    QCOMPARE(m_history->recent().first().track.ref, QStringLiteral("v50"));
    QCOMPARE(m_history->recent().last().track.ref, QStringLiteral("v1"));
}

void PlayHistoryServiceTest::savesAndReloadsSkippingBadElements()
{
    audio::MediaItem item = videoItem(QStringLiteral("A"), QStringLiteral("Queen"));
    item.artUri = QUrl(QStringLiteral("https://img.example/a.jpg"));
    m_history->handleMediaItem(item);
    // Made without artist or title. After the reload its title has to be absent, not an empty
    // string, and it adds nothing to the artist counts.
    audio::MediaItem local = itemFor(QStringLiteral("localFile"), QStringLiteral("/m/b.mp3"));
    local.artUri = QUrl::fromLocalFile(QStringLiteral("/cache/cover.png"));
    m_history->handleMediaItem(local);
    QStringList stored = m_prefs->getStringList(PlayHistoryService::kHistoryKey).value();
    QCOMPARE(stored.size(), 2);
    // Four further elements: text that is no JSON, an array where an object is needed, a time that
    // is a string, and an entry without time or count. The first three are dropped. D stays, with
    // time 0 and count 1, so a missing number gets a default while one of the wrong type costs the
    // element.
    stored << QStringLiteral("not json") << QStringLiteral("[1]") << QStringLiteral(R"({"track":{"kind":"youtube","ref":"C"},"at":"x"})")
           << QStringLiteral(R"({"track":{"kind":"youtube","ref":"D"}})");
    m_prefs->setStringList(PlayHistoryService::kHistoryKey, stored);
    makeHistory();
    QCOMPARE(recentIds(*m_history),
             (QStringList{QStringLiteral("local:/m/b.mp3/1"), QStringLiteral("yt:A/1"), QStringLiteral("yt:D/1")}));
    QCOMPARE(m_history->recent().at(1).track.artworkUrl, std::optional<QString>(QStringLiteral("https://img.example/a.jpg")));
    // A cached local cover is not kept; an absent title stays absent.
    QCOMPARE(m_history->recent().at(0).track.artworkUrl, std::nullopt);
    QCOMPARE(m_history->recent().at(0).track.title, std::nullopt);
    QCOMPARE(m_history->recent().at(2).at, 0);
    QCOMPARE(m_history->artists(), (QMap<QString, qint64>{{QStringLiteral("queen"), 1}}));
}

// A stored history past what is read at once (20,000 artists' counts) is read on a worker while
// the UI thread goes on; a play made meanwhile saves nothing then, and afterwards the history holds
// the stored entries and counts and the play, and so do the preferences. A service that goes while
// its read is held wakes those waiting with "not loaded".
void PlayHistoryServiceTest::largeHistoryIsReadOnAWorkerAndKeepsPlaysMadeMeanwhile()
{
    // Saves one real entry first, so that the stored history has something to join with the later
    // play. The artist counts it saves are overwritten below.
    m_history->handleMediaItem(videoItem(QStringLiteral("A"), QStringLiteral("Queen")));
    QJsonObject artists{{QStringLiteral("queen"), 5}};
    for (int i = 0; i < 20000; ++i)
        artists.insert(QStringLiteral("artist %1").arg(i), i + 1);
    const QString affinity = QString::fromUtf8(QJsonDocument(artists).toJson(QJsonDocument::Compact));
    // Guards the premise: with a shorter text the read would happen at once and nothing below
    // would test the worker.
    QVERIFY(affinity.size() > PlayHistoryService::kReadInlineChars);
    m_prefs->setString(PlayHistoryService::kAffinityKey, affinity);
    const QStringList entries = m_prefs->getStringList(PlayHistoryService::kHistoryKey).value();
    m_pushes = 0;
    // Built by hand because makeHistory would ask for the load at once, before the hold on reads
    // exists.
    m_history = std::make_unique<PlayHistoryService>(*m_prefs, [this] { ++m_pushes; });
    testsupport::HeldReads held;
    m_history->ensureLoaded();
    QVERIFY(testsupport::heldOnAWorker(held));
    QVERIFY(m_history->isLoading());
    m_clock->advance(1000);
    m_history->handleMediaItem(videoItem(QStringLiteral("B"), QStringLiteral("Queen")));
    // Until the read ends the list shows only the new play. Saving in this state would overwrite
    // the stored entries and counts with that single play, hence the checks that both preferences
    // are unchanged.
    QCOMPARE(recentIds(*m_history), QStringList{QStringLiteral("yt:B/1")});
    QCOMPARE(m_prefs->getString(PlayHistoryService::kAffinityKey), affinity);
    QCOMPARE(m_prefs->getStringList(PlayHistoryService::kHistoryKey), entries);
    QCOMPARE(m_pushes, 0);
    held.release();
    // Waits with the event loop running, so that the worker's result can reach this thread.
    QTRY_VERIFY(m_history->isLoaded());
    QCOMPARE(recentIds(*m_history), (QStringList{QStringLiteral("yt:B/1"), QStringLiteral("yt:A/1")}));
    QCOMPARE(m_history->artists().size(), 20001);
    // The stored 5 plus the one play made during the read. Taking the larger of the two, as a pull
    // does, would give 5 and lose the play.
    QCOMPARE(m_history->artists().value(QStringLiteral("queen")), 6);
    // The push held back during the read is made once, after the joined history is there.
    QCOMPARE(m_pushes, 1);
    // A further restart proves that the joined history was saved. The counts are still long enough
    // for the worker, so the load is awaited before anything is read.
    makeHistory();
    QVERIFY(testsupport::awaitTask(m_history->untilLoaded()));
    QCOMPARE(recentIds(*m_history), (QStringList{QStringLiteral("yt:B/1"), QStringLiteral("yt:A/1")}));
    QCOMPARE(m_history->artists().value(QStringLiteral("artist 19999")), 20000);

    // Second part: the service is destroyed with its read still held. The hold is set before the
    // watch, so the read cannot finish first.
    m_history = std::make_unique<PlayHistoryService>(*m_prefs, [this] { ++m_pushes; });
    testsupport::HeldReads again;
    testsupport::LoadWatch watch(*m_history);
    QVERIFY(testsupport::heldOnAWorker(again));
    m_history.reset();
    QTRY_VERIFY(watch.ended());
    QVERIFY(!watch.loaded());
}

void PlayHistoryServiceTest::artistNames_data()
{
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("key");
    QTest::addRow("topic ending") << QStringLiteral("Queen - Topic") << QStringLiteral("queen");
    QTest::addRow("topic ending, no spaces, upper case") << QStringLiteral("Queen-TOPIC") << QStringLiteral("queen");
    // Only the ending set apart by a space is cut. The "VEVO" glued to the name stays, here and in
    // the next row.
    QTest::addRow("vevo ending") << QStringLiteral("AdeleVEVO x VEVO") << QStringLiteral("adelevevo x");
    QTest::addRow("vevo glued to the name") << QStringLiteral("AdeleVEVO") << QStringLiteral("adelevevo");
    QTest::addRow("placeholder") << QStringLiteral("Various Artists") << QString();
    QTest::addRow("the site's own name") << QStringLiteral("YouTube") << QString();
    QTest::addRow("host name") << QStringLiteral("cdn.example.com") << QString();
    QTest::addRow("blank") << QStringLiteral("   ") << QString();
}

void PlayHistoryServiceTest::artistNames()
{
    QFETCH(QString, artist);
    QFETCH(QString, key);
    QCOMPARE(PlayHistoryService::normalizeArtist(artist), key);
    m_history->handleMediaItem(videoItem(QStringLiteral("A"), artist));
    // An artist whose key is empty is not counted at all, rather than being counted under an empty
    // key.
    QCOMPARE(m_history->artists().keys(), key.isEmpty() ? QStringList() : QStringList{key});
}

void PlayHistoryServiceTest::looseKeysAndNormalisedAffinity()
{
    // The slash becomes a space, while the "é" at the end of the next name leaves neither a letter
    // nor a trailing space.
    QCOMPARE(PlayHistoryService::looseArtistKey(QStringLiteral("AC/DC")), QStringLiteral("ac dc"));
    QCOMPARE(PlayHistoryService::looseArtistKey(QStringLiteral("Beyoncé")), QStringLiteral("beyonc"));
    // With no counts there is no largest one to divide by, and the result is an empty map.
    QCOMPARE(m_history->normalizedAffinity(), (QMap<QString, double>{}));
    // Each count is divided by the largest: 4 of 9 for queen. The pull has to be awaited, since
    // the affinity is read straight after it.
    testsupport::awaitTask(m_history->applyRemoteSync(jsonObject(R"({"ac/dc":2,"queen":4,"!!":9})"), {}));
    // "!!" has no loose key, but it is still the largest count.
    const QMap<QString, double> affinity = m_history->normalizedAffinity();
    QCOMPARE(affinity.keys(), (QStringList{QStringLiteral("ac dc"), QStringLiteral("queen")}));
    QCOMPARE(affinity.value(QStringLiteral("queen")), 4.0 / 9.0);
    testsupport::awaitTask(m_history->applyRemoteSync(jsonObject(R"({"!!":0})"), {}));
    // Writing the preference directly replaces the earlier counts, including the 9. The largest is
    // now 4, so "AC/DC" gets 2 / 4 = 0.5 and queen 1.0.
    m_prefs->setString(PlayHistoryService::kAffinityKey, QStringLiteral(R"({"AC/DC":2,"queen":4})"));
    makeHistory();
    QCOMPARE(m_history->normalizedAffinity(),
             (QMap<QString, double>{{QStringLiteral("ac dc"), 0.5}, {QStringLiteral("queen"), 1.0}}));
}

void PlayHistoryServiceTest::mergeKeepsLaterTimeAndLargerCount()
{
    // Moves the local plays past the remote time 1000, so that A's remote entry is the earlier
    // one.
    m_clock->advance(5000);
    m_history->handleMediaItem(videoItem(QStringLiteral("A"), QStringLiteral("Local name")));
    m_history->handleMediaItem(videoItem(QStringLiteral("B")));
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    m_pushes = 0;
    QSignalSpy changed(m_history.get(), &PlayHistoryService::changed);
    // Covers three cases: A is older than the local entry but has more plays, B is 10 ms newer
    // with an equal count, and C is unknown here. Sorted by the merged times now + 10, now and now
    // - 1, the result is B, A, C.
    const QString remote = QStringLiteral(R"([
        {"track":{"kind":"youtube","ref":"A","artist":"Remote name"},"at":1000,"n":7},
        {"track":{"kind":"youtube","ref":"B","artist":"Newer"},"at":%1,"n":1},
        {"track":{"kind":"youtube","ref":"C"},"at":%2,"n":3}])")
                               .arg(now + 10)
                               .arg(now - 1);
    // Artist counts are merged by the larger value, not added: "artist" is 1 on both sides and
    // stays 1. Adding would raise the counts again on each repeated pull. The track names in the
    // pulled entries count for no artist either, so "newer" gets no key.
    testsupport::awaitTask(m_history->applyRemoteSync(jsonObject(R"({"artist":1,"new one":2})"),
                                                      QJsonDocument::fromJson(remote.toUtf8()).array()));
    QCOMPARE(recentIds(*m_history), (QStringList{QStringLiteral("yt:B/1"), QStringLiteral("yt:A/7"), QStringLiteral("yt:C/3")}));
    // An earlier remote time with a higher count keeps the local track and time.
    QCOMPARE(m_history->recent().at(1).track.artist, std::optional<QString>(QStringLiteral("Local name")));
    QCOMPARE(m_history->recent().at(1).at, now);
    QCOMPARE(m_history->recent().at(0).track.artist, std::optional<QString>(QStringLiteral("Newer")));
    // A lower remote count changes nothing, a new artist is taken as it is.
    QCOMPARE(m_history->artists(), (QMap<QString, qint64>{{QStringLiteral("artist"), 1}, {QStringLiteral("local name"), 1}, {QStringLiteral("new one"), 2}}));
    // The whole merge gives one notice however many entries it touches, and no push, which would
    // send the pulled data straight back.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_pushes, 0);
    // The merged list is saved as well, with the newest entry first.
    QVERIFY(m_prefs->getStringList(PlayHistoryService::kHistoryKey).value().first().contains(QStringLiteral("Newer")));
}

void PlayHistoryServiceTest::mergeSkipsBadElementsAndPushesNothing()
{
    // One readable element among bad ones is enough for a change. B has no count and gets 1, while
    // the artist count "many" is no number and is dropped.
    QSignalSpy changed(m_history.get(), &PlayHistoryService::changed);
    testsupport::awaitTask(m_history->applyRemoteSync(
        jsonObject(R"({"a":"many"})"),
        jsonArray(R"([1, {"track":{"kind":"youtube","ref":"A"},"at":"soon"}, {"track":"x"},
                      {"track":{"kind":"youtube","ref":"B"},"at":5}])")));
    QCOMPARE(recentIds(*m_history), QStringList{QStringLiteral("yt:B/1")});
    // The flag has to be down again after the pull, even when parts of it were unreadable.
    QVERIFY(!m_history->applyingRemote());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_pushes, 0);
    // Nothing readable: nothing saved, nothing notified.
    testsupport::awaitTask(m_history->applyRemoteSync({}, jsonArray("[2]")));
    QCOMPARE(changed.size(), 1);
}

void PlayHistoryServiceTest::timesAndCountsOutOfRangeAreSkipped_data()
{
    // The number is kept as text and pasted into the JSON, so the parser meets exactly these
    // digits.
    QTest::addColumn<QString>("number");
    QTest::addColumn<qint64>("read"); // -1: the element is skipped
    QTest::addRow("1e300") << "1e300" << qint64(-1);
    QTest::addRow("-1e300") << "-1e300" << qint64(-1);
    QTest::addRow("2^63") << "9223372036854775808" << qint64(-1);
    // Uses + 2 because 2^53 + 1, read as a double, rounds to 2^53 and would pass as in range.
    QTest::addRow("2^53 + 2, past what a double holds whole") << "9007199254740994" << qint64(-1);
    QTest::addRow("-1") << "-1" << qint64(-1);
    // Shows that times and counts are not cut to 32 bits.
    QTest::addRow("2^31") << "2147483648" << qint64(2147483648LL);
    QTest::addRow("2^53") << "9007199254740992" << qint64(9007199254740992LL);
    // A fraction is cut off, not rounded: 7.9 is read as 7, not 8.
    QTest::addRow("7.9") << "7.9" << qint64(7);
}

// Stored and pulled times, play counts and artist counts: one no count holds is no element.
void PlayHistoryServiceTest::timesAndCountsOutOfRangeAreSkipped()
{
    QFETCH(QString, number);
    QFETCH(qint64, read);
    // The number is tried as a time in one entry and as a count in the other, with the remaining
    // field valid, so each field is tested alone. A count out of range drops the entry, unlike a
    // missing one, which is read as 1.
    const QString entryAt = QStringLiteral(R"({"track":{"kind":"youtube","ref":"A"},"at":%1,"n":2})").arg(number);
    const QString entryN = QStringLiteral(R"({"track":{"kind":"youtube","ref":"B"},"at":5,"n":%1})").arg(number);
    const QString affinity = QStringLiteral(R"({"x":%1,"y":3})").arg(number);
    m_prefs->setStringList(PlayHistoryService::kHistoryKey, {entryAt, entryN});
    m_prefs->setString(PlayHistoryService::kAffinityKey, affinity);
    makeHistory();
    // Run twice, for the stored and then the pulled values, which have to follow the same rules.
    const auto check = [&](const char *where) {
        QStringList ids;
        for (const PlayedEntry &entry : m_history->recent())
            ids.append(entry.track.id());
        if (read < 0) {
            QVERIFY2(ids.isEmpty(), where);
            // Dropping "x" must not cost its neighbour "y" in the same object.
            QCOMPARE(m_history->artists(), (QMap<QString, qint64>{{QStringLiteral("y"), 3}}));
            return;
        }
        // A comes first because its time is the number under test, and the smallest one accepted
        // here, 7, is still later than B's 5.
        QCOMPARE(ids, (QStringList{QStringLiteral("yt:A"), QStringLiteral("yt:B")}));
        QCOMPARE(m_history->recent().at(0).at, read);
        QCOMPARE(m_history->recent().at(1).n, read);
        QCOMPARE(m_history->artists().value(QStringLiteral("x")), read);
    };
    check("stored");
    // A failed check returns only from the lambda, so the test has to ask for the failure and stop
    // by itself.
    if (QTest::currentTestFailed())
        return;
    // Starts again from nothing. With the stored values left in place the second check would pass
    // even if the pull did nothing.
    m_prefs->remove(PlayHistoryService::kHistoryKey);
    m_prefs->remove(PlayHistoryService::kAffinityKey);
    makeHistory();
    testsupport::awaitTask(m_history->applyRemoteSync(QJsonDocument::fromJson(affinity.toUtf8()).object(),
                                                      QJsonDocument::fromJson((u'[' + entryAt + u',' + entryN + u']').toUtf8()).array()));
    check("pulled");
}

// Runs with a core application only: there is an event loop for the awaited loads, but no display
// is needed.
QTEST_GUILESS_MAIN(PlayHistoryServiceTest)
#include "playhistoryservicetest.moc"
