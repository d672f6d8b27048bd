/*
 * Pins down the rules the library lists share by calling the free functions of LibraryTiles with
 * fixed inputs and comparing exact results. Matching, layout and shelf heights run from data
 * tables, where each _data slot fills the rows that the slot of the same name then fetches.
 * Sorting works on real files in a scratch directory, because size and age are read from disk. The
 * search history test goes through a PrefsStore of its own, and its steps build on one another, so
 * their order matters.
 */
#include "audio/audiomanager.h"
#include "library/librarytiles.h"
#include "library/onlinesearchhistory.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Lets Qt's meta-type system carry a MediaItem through the "playing" column. It has to stand at
// global scope, outside any namespace.
Q_DECLARE_METATYPE(corvane::audio::MediaItem)

using namespace corvane;
using namespace corvane::library::LibraryTiles;
using audio::LibraryTrack;

namespace {

audio::MediaItem item(const QString &id, const QVariantMap &extras = {})
{
    audio::MediaItem made;
    made.id = id;
    made.extras = extras;
    return made;
}

// A failed QVERIFY here marks the test as failed but returns only from this helper, so the calling
// test still runs on.
void writeFile(const QString &path, qsizetype bytes, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    file.close();
    // The time is set on a second open, after the written bytes are flushed, so that no later
    // write moves it. ReadWrite keeps the content, where WriteOnly would truncate it to 0 bytes.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

// The shared rules of the library lists: the playing-item match, titles from paths, the sort
// orders, the layout widths, the shelf heights and the playlist cover.
class LibraryTilesTest : public QObject {
    Q_OBJECT
private slots:
    void playingItemMatches_data();
    void playingItemMatches();
    void titlesFromPaths();
    void sortOrders();
    void sourcesListSharedFilesOnce();
    void layoutForWindowSizes_data();
    void layoutForWindowSizes();
    void shelfHeightsFollowTextScale_data();
    void shelfHeightsFollowTextScale();
    void playlistCover();
    void searchHistoryKeepsEightDistinctQueries();
};

void LibraryTilesTest::playingItemMatches_data()
{
    // Built from the working directory because the relative row, music/a.mp3, has to resolve to
    // this same path. No file is created for it.
    const QString absolute = QDir::currentPath() + QStringLiteral("/music/a.mp3");
    QTest::addColumn<audio::MediaItem>("playing");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("matches");
    QTest::addRow("file item by its id") << item(absolute) << absolute << true;
    // An empty "path" must not end the search: the id "x" does not match either, so only
    // "filePath" can give the match.
    QTest::addRow("empty path extra, filePath holds it")
        << item(QStringLiteral("x"), {{QStringLiteral("path"), QString()}, {QStringLiteral("filePath"), absolute}}) << absolute << true;
    QTest::addRow("relative equals absolute") << item(QStringLiteral("music/a.mp3")) << absolute << true;
    QTest::addRow("letter case differs") << item(absolute.toUpper()) << absolute << false;
    // Equal as text, yet no match; otherwise an item without a file would mark a row without a
    // path as playing.
    QTest::addRow("empty never matches empty") << item(QString()) << QString() << false;
}

void LibraryTilesTest::playingItemMatches()
{
    QFETCH(audio::MediaItem, playing);
    QFETCH(QString, file);
    QFETCH(bool, matches);
    QCOMPARE(matchesTrackMediaItem(playing, file), matches);
    // The track overload has to agree with the path overload on every row, the empty path
    // included.
    QCOMPARE(matchesTrackMediaItem(playing, LibraryTrack::local(file)), matches);
}

void LibraryTilesTest::titlesFromPaths()
{
    QCOMPARE(fallbackTitle(QStringLiteral("/m/Song.MP3")), QStringLiteral("Song"));
    // Backslashes count as separators whatever platform the test runs on.
    QCOMPARE(fallbackTitle(QStringLiteral("C:\\Music\\tune.wma")), QStringLiteral("tune"));
    QCOMPARE(displayName(QStringLiteral("C:\\Music\\song.mp3")), QStringLiteral("song.mp3"));
    // Online tracks match by id, bare reference or URL extra.
    const LibraryTrack online = LibraryTrack::youtube(QStringLiteral("abc"));
    QVERIFY(matchesTrackMediaItem(item(QStringLiteral("abc")), online));
    // The id "q" matches nothing, so the match comes from the extra, which holds the prefixed form
    // of the reference.
    QVERIFY(matchesTrackMediaItem(item(QStringLiteral("q"), {{QStringLiteral("trackId"), QStringLiteral("yt:abc")}}), online));
    QVERIFY(!matchesTrackMediaItem(item(QStringLiteral("yt:abd")), online));
}

void LibraryTilesTest::sortOrders()
{
    const QString dir = testsupport::makeScratchDir(QStringLiteral("librarysort"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString b = dir + QStringLiteral("/b.mp3"), c = dir + QStringLiteral("/C.mp3");
    const QString t9 = dir + QStringLiteral("/Track9.mp3"), t10 = dir + QStringLiteral("/Track10.mp3");
    writeFile(c, 5 << 20, now.addYears(-1));
    writeFile(b, 3 << 20, now);
    writeFile(t9, 10, now.addDays(-2));
    writeFile(t10, 20, now.addDays(-3));
    const QString missing = dir + QStringLiteral("/gone.mp3");
    const QStringList files{missing, c, t9, b, t10};
    // Letter case is ignored, so b comes before C. Digits compare one by one, not as numbers:
    // Track10 precedes Track9 because 1 is less than 9.
    QCOMPARE(applySort(files, SortOption::Name), (QStringList{b, c, missing, t10, t9}));
    // Largest first: 5 MiB, 3 MiB, 20 bytes, 10 bytes. The missing file has no size and goes last.
    QCOMPARE(applySort(files, SortOption::Size), (QStringList{c, b, t10, t9, missing}));
    // Newest first: now, 2 days, 3 days, 1 year. A file without a date goes last here too.
    QCOMPARE(applySort(files, SortOption::Recent), (QStringList{b, t9, t10, c, missing}));
}

void LibraryTilesTest::sourcesListSharedFilesOnce()
{
    const QString shared = QStringLiteral("/m/shared.mp3");
    const QStringList app{QStringLiteral("/m/a.mp3"), shared}, device{shared, QStringLiteral("/d/z.mp3"), QString()};
    // The order follows the file name, not the whole path: /d/z.mp3 ends up last although /d sorts
    // before /m. The empty path is kept and sorts first.
    QCOMPARE(visibleTracks(app, device, AudioSource::All, SortOption::Name),
             (QStringList{QString(), QStringLiteral("/m/a.mp3"), shared, QStringLiteral("/d/z.mp3")}));
    // Called this way the merge leaves the empty path out and keeps the order of arrival, app
    // files before device files.
    QCOMPARE(mergeWithoutRepeats(app, device, true), (QStringList{QStringLiteral("/m/a.mp3"), shared, QStringLiteral("/d/z.mp3")}));
    QCOMPARE(visibleTracks(app, device, AudioSource::Phone, SortOption::Name).size(), 3);
    QCOMPARE(visibleTracks(app, device, AudioSource::Home, SortOption::Name), app);
}

void LibraryTilesTest::layoutForWindowSizes_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<bool>("large");
    QTest::addColumn<bool>("split");
    QTest::addColumn<double>("maxWidth");
    QTest::addRow("1300x700") << QSizeF(1300, 700) << true << true << 860.0;
    // Same width as the row above; the greater height alone takes the split away.
    QTest::addRow("1300x1400") << QSizeF(1300, 1400) << true << false << 860.0;
    QTest::addRow("800x500") << QSizeF(800, 500) << false << false << 720.0;
    QTest::addRow("900 wide") << QSizeF(900, 500) << true << false << 800.0;
    QTest::addRow("1500 wide") << QSizeF(1500, 900) << true << true << 940.0;
    QTest::addRow("1200x679") << QSizeF(1200, 679) << true << false << 860.0;
}

void LibraryTilesTest::layoutForWindowSizes()
{
    QFETCH(QSizeF, window);
    QFETCH(bool, large);
    QFETCH(bool, split);
    QFETCH(double, maxWidth);
    QCOMPARE(isLargeScreen(window.width(), window.height()), large);
    QCOMPARE(useSplitLibraryLayout(window.width(), window.height()), split);
    QCOMPARE(libraryContentMaxWidth(window.width()), maxWidth);
}

void LibraryTilesTest::shelfHeightsFollowTextScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("recent");
    QTest::addColumn<double>("recentWithArtist");
    QTest::addColumn<double>("forYou");
    QTest::addRow("1.0") << 1.0 << 176.0 << 176.0 << 188.0;
    // Heights have a floor: a straight line through 185.445 and 202.35 would give about 174.2 at
    // scale 1.0, where 176 is expected.
    QTest::addRow("1.4") << 1.4 << 176.0 << 185.445 << 188.0;
    QTest::addRow("2.0") << 2.0 << 176.0 << 202.35 << 213.8;
}

void LibraryTilesTest::shelfHeightsFollowTextScale()
{
    QFETCH(double, scale);
    QFETCH(double, recent);
    QFETCH(double, recentWithArtist);
    QFETCH(double, forYou);
    QVERIFY(qAbs(recentShelfHeight(scale, false) - recent) < 1e-6);
    QVERIFY(qAbs(recentShelfHeight(scale, true) - recentWithArtist) < 1e-6);
    QVERIFY(qAbs(recommendationShelfHeight(scale) - forYou) < 1e-6);
}

void LibraryTilesTest::playlistCover()
{
    QCOMPARE(playlistInitial(QStringLiteral("  morning run")), QStringLiteral("M"));
    // The note symbol takes two UTF-16 units, so taking the first unit would give half a
    // character. The result is empty; the search does not move on to the "t".
    QCOMPARE(playlistInitial(QStringLiteral("\U0001F3B5 tunes")), QString());
    QCOMPARE(playlistInitial(QStringLiteral("   ")), QString());
    // Fixed for an id in every run; 0 to 359.
    QCOMPARE(playlistHue(QStringLiteral("1718000000000_abc123")), playlistHue(QStringLiteral("1718000000000_abc123")));
    // Holds for this pair only: with 360 hues, different ids can share one.
    QVERIFY(playlistHue(QStringLiteral("a")) != playlistHue(QStringLiteral("b")));
    QVERIFY(playlistHue(QStringLiteral("x")) >= 0 && playlistHue(QStringLiteral("x")) < 360);
}

void LibraryTilesTest::searchHistoryKeepsEightDistinctQueries()
{
    using library::OnlineSearchHistory;
    platform::PrefsStore prefs;
    // Stored directly, past push(), so read() itself has to trim the entries and drop the blank
    // one.
    prefs.setStringList(OnlineSearchHistory::kKey, {QStringLiteral(" abba "), QStringLiteral("  "), QStringLiteral("queen")});
    QCOMPARE(OnlineSearchHistory::read(prefs), (QStringList{QStringLiteral("abba"), QStringLiteral("queen")}));
    // Matches "abba" without regard to case; the new spelling replaces the old one at the front
    // instead of adding a third entry.
    OnlineSearchHistory::push(prefs, QStringLiteral("  ABBA"));
    OnlineSearchHistory::push(prefs, QStringLiteral("   "));
    QCOMPARE(OnlineSearchHistory::read(prefs), (QStringList{QStringLiteral("ABBA"), QStringLiteral("queen")}));
    // Two entries plus seven make nine, so the oldest, "queen", falls out and "ABBA" becomes the
    // last of eight.
    for (int i = 1; i <= 7; ++i)
        OnlineSearchHistory::push(prefs, QStringLiteral("q%1").arg(i));
    const QStringList eight = OnlineSearchHistory::read(prefs);
    QCOMPARE(eight.size(), 8);
    QCOMPARE(eight.first(), QStringLiteral("q7"));
    QCOMPARE(eight.last(), QStringLiteral("ABBA"));
    OnlineSearchHistory::removeOne(prefs, QStringLiteral("abba"));
    QVERIFY(!OnlineSearchHistory::read(prefs).contains(QStringLiteral("ABBA")));
    OnlineSearchHistory::clear(prefs);
    // Clearing removes the key itself rather than storing an empty list.
    QVERIFY(!prefs.contains(OnlineSearchHistory::kKey));
}

// No window is made, so a QCoreApplication is enough. The moc include must follow because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(LibraryTilesTest)
#include "librarytilestest.moc"
