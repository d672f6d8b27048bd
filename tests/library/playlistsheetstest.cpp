#include "i18n/applocale.h"
#include "library/libraryservice.h"
#include "library/playlistsheetstate.h"
#include "library/mediasyncservice.h"
#include "platform/clock.h"
#include "platform/messagebarhost.h"
#include "platform/prefsstore.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using library::AddToPlaylistSheetState;
using library::LibraryService;
using audio::LibraryTrack;
using library::SearchTrackPlaylistSheetState;

namespace {

QStringList column(const QVariantList &rows, const char *key)
{
    QStringList out;
    for (const QVariant &row : rows)
        out.append(row.toMap().value(QString::fromLatin1(key)).toString());
    return out;
}

QList<bool> marks(const QVariantList &rows)
{
    QList<bool> out;
    for (const QVariant &row : rows)
        out.append(row.toMap().value(QStringLiteral("contains")).toBool());
    return out;
}

} // namespace

// The two playlist sheets' states over a library in memory: the rows they show, what a tap and a
// new name do to the library, and the one-second confirmation each step shows.
class PlaylistSheetsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); }
    void init();
    void cleanup();
    void countLines();
    void rowTogglesTheTrackPath_data();
    void rowTogglesTheTrackPath();
    void newPlaylistReceivesTheTrack();
    void searchHitGoesIntoAPlaylistAndCloses();
    void searchSheetFollowsTheLibrary();

private:
    QString message() const { return platform::MessageBarHost::instance().text(); }

    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<LibraryService> m_library;
};

void PlaylistSheetsTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_library = std::make_unique<LibraryService>(*m_prefs, [] {});
    platform::MessageBarHost::instance().dismiss();
}

void PlaylistSheetsTest::cleanup()
{
    platform::MessageBarHost::instance().dismiss();
    m_library.reset();
    m_clock.reset();
}

// One track reads "1 track" in the player's sheet and, with the one text for every count, "1 tracks"
// in the search picker; an empty playlist shows 0.
void PlaylistSheetsTest::countLines()
{
    const QString empty = m_library->createPlaylist(QStringLiteral("Empty")).id;
    const QString one = m_library->createPlaylist(QStringLiteral("One")).id;
    const QString two = m_library->createPlaylist(QStringLiteral("Two")).id;
    m_library->addPathToPlaylist(one, QStringLiteral("/m/a.mp3"));
    m_library->addPathToPlaylist(two, QStringLiteral("/m/a.mp3"));
    m_library->addPathToPlaylist(two, QStringLiteral("yt:v1"));
    Q_UNUSED(empty)
    AddToPlaylistSheetState sheet(*m_library);
    sheet.setTrackPath(QStringLiteral("/m/a.mp3"));
    QCOMPARE(column(sheet.rows(), "name"), (QStringList{QStringLiteral("Empty"), QStringLiteral("One"), QStringLiteral("Two")}));
    QCOMPARE(column(sheet.rows(), "countText"), (QStringList{QStringLiteral("0 tracks"), QStringLiteral("1 track"), QStringLiteral("2 tracks")}));
    QCOMPARE(marks(sheet.rows()), (QList<bool>{false, true, true}));
    SearchTrackPlaylistSheetState picker(*m_library);
    QCOMPARE(column(picker.rows(), "countText"), (QStringList{QStringLiteral("0 tracks"), QStringLiteral("1 tracks"), QStringLiteral("2 tracks")}));
}

void PlaylistSheetsTest::rowTogglesTheTrackPath_data()
{
    // The sheet's track path, the form the playlist holds the track in, and what a tap does.
    QTest::addColumn<QString>("sheetPath");
    QTest::addColumn<QString>("heldPath");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("afterTap");
    QTest::addColumn<QString>("confirmation");
    QTest::addRow("video in From Links: removed") << QStringLiteral("yt:v1") << QStringLiteral("yt:v1") << true << QStringList{}
                                                  << QStringLiteral("Removed from playlist");
    QTest::addRow("file not yet there: added") << QStringLiteral("/m/b.mp3") << QStringLiteral("yt:v1") << false
                                               << QStringList{QStringLiteral("yt:v1"), QStringLiteral("/m/b.mp3")}
                                               << QStringLiteral("Added to playlist");
    // The same track by another path form: unchecked, the library adds nothing, still confirmed.
    QTest::addRow("local: prefix of a bare path") << QStringLiteral("local:/m/a.mp3") << QStringLiteral("/m/a.mp3") << false
                                                  << QStringList{QStringLiteral("/m/a.mp3")} << QStringLiteral("Added to playlist");
}

void PlaylistSheetsTest::rowTogglesTheTrackPath()
{
    QFETCH(QString, sheetPath);
    QFETCH(QString, heldPath);
    QFETCH(bool, checked);
    QFETCH(QStringList, afterTap);
    QFETCH(QString, confirmation);
    const QString links = m_library->getOrCreateFromLinksPlaylist().id;
    m_library->addPathToPlaylist(links, heldPath);
    AddToPlaylistSheetState sheet(*m_library);
    sheet.setTrackPath(sheetPath);
    QCOMPARE(marks(sheet.rows()), QList<bool>{checked});
    QSignalSpy rows(&sheet, &AddToPlaylistSheetState::rowsChanged);
    sheet.toggleRow(0);
    QCOMPARE(m_library->playlistFor(links)->trackPaths(), afterTap);
    QCOMPARE(message(), confirmation);
    // The mark follows the library's notice, which comes only when the library changed.
    QCOMPARE(rows.isEmpty(), afterTap == QStringList{heldPath});
    QCOMPARE(marks(sheet.rows()), QList<bool>{afterTap.contains(sheetPath)});
    sheet.toggleRow(5); // no such row
    QCOMPARE(m_library->playlistFor(links)->trackPaths(), afterTap);
}

// Without playlists the sheet has none to show; a blank name does nothing and keeps the field; a
// padded name makes a trimmed playlist, already checked, as the last row.
void PlaylistSheetsTest::newPlaylistReceivesTheTrack()
{
    AddToPlaylistSheetState sheet(*m_library);
    sheet.setTrackPath(QStringLiteral("/m/a.mp3"));
    QVERIFY(!sheet.hasPlaylists());
    sheet.startCreating();
    QVERIFY(!sheet.create(QStringLiteral("   ")));
    QVERIFY(sheet.creating());
    QVERIFY(m_library->playlists().isEmpty());
    QCOMPARE(message(), QString());
    m_library->createPlaylist(QStringLiteral("First"));
    QVERIFY(sheet.create(QStringLiteral("  Morning run ")));
    QVERIFY(!sheet.creating());
    QVERIFY(sheet.hasPlaylists());
    QCOMPARE(column(sheet.rows(), "name"), (QStringList{QStringLiteral("First"), QStringLiteral("Morning run")}));
    QCOMPARE(marks(sheet.rows()), (QList<bool>{false, true}));
    QCOMPARE(message(), QStringLiteral("Playlist created"));
    sheet.startCreating();
    sheet.cancelCreating();
    QVERIFY(!sheet.creating());
    QCOMPARE(m_library->playlists().size(), 2);
}

// A chosen playlist receives the hit and the sheet closes with "Added to playlist", also when the
// playlist already held it (the library refuses the second copy); a blank name keeps the sheet.
void PlaylistSheetsTest::searchHitGoesIntoAPlaylistAndCloses()
{
    const LibraryTrack hit = LibraryTrack::youtube(QStringLiteral("v9"), QStringLiteral("Song"), QStringLiteral("Band"));
    const QString mix = m_library->createPlaylist(QStringLiteral("Mix")).id;
    SearchTrackPlaylistSheetState picker(*m_library);
    picker.setTrackValue(hit.toJson().toVariantMap());
    QCOMPARE(picker.track()->id(), hit.id());
    QSignalSpy added(&picker, &SearchTrackPlaylistSheetState::added);
    picker.addTo(0);
    QCOMPARE(added.size(), 1);
    QCOMPARE(message(), QStringLiteral("Added to playlist"));
    QCOMPARE(m_library->playlistFor(mix)->tracks.size(), 1);
    QCOMPARE(m_library->playlistFor(mix)->tracks.at(0).title, std::optional<QString>(QStringLiteral("Song")));
    QCOMPARE(marks(picker.rows()), QList<bool>{true});
    platform::MessageBarHost::instance().dismiss();
    picker.addTo(0);
    QCOMPARE(added.size(), 2);
    QCOMPARE(message(), QStringLiteral("Added to playlist"));
    QCOMPARE(m_library->playlistFor(mix)->tracks.size(), 1);

    picker.startCreating();
    QVERIFY(!picker.createAndAdd(QStringLiteral(" \t ")));
    QVERIFY(picker.creating());
    QCOMPARE(added.size(), 2);
    QVERIFY(picker.createAndAdd(QStringLiteral("  Road trip  ")));
    QCOMPARE(added.size(), 3);
    QCOMPARE(m_library->playlists().last().name, QStringLiteral("Road trip"));
    QCOMPARE(m_library->playlists().last().tracks.at(0).id(), hit.id());
}

// Another screen adds the hit while the picker is open: the row gains its mark and its count.
void PlaylistSheetsTest::searchSheetFollowsTheLibrary()
{
    const LibraryTrack hit = LibraryTrack::youtube(QStringLiteral("v9"));
    const QString mix = m_library->createPlaylist(QStringLiteral("Mix")).id;
    SearchTrackPlaylistSheetState picker(*m_library);
    picker.setTrack(hit);
    QCOMPARE(marks(picker.rows()), QList<bool>{false});
    m_library->addToPlaylist(mix, hit);
    QCOMPARE(marks(picker.rows()), QList<bool>{true});
    QCOMPARE(column(picker.rows(), "countText"), QStringList{QStringLiteral("1 tracks")});
    m_library->createPlaylist(QStringLiteral("New"));
    QCOMPARE(column(picker.rows(), "name"), (QStringList{QStringLiteral("Mix"), QStringLiteral("New")}));
}

QTEST_GUILESS_MAIN(PlaylistSheetsTest)
#include "playlistsheetstest.moc"
