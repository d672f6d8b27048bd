#include "i18n/applocale.h"
#include "library/libraryservice.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/messagebarhost.h"
#include "platform/offthreadwatch.h"
#include "platform/prefsstore.h"
#include "loadwatch.h"
#include "support/heldreads.h"
#include "support/testsupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <QCoroTask>

#include <atomic>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace corvane;
using audio::AudioPlaylist;
using library::LibraryService;
using audio::LibraryTrack;

namespace {
QJsonArray jsonArray(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).array(); }
QJsonArray jsonOf(const QList<LibraryTrack> &tracks)
{
    QJsonArray array;
    for (const LibraryTrack &track : tracks)
        array.append(track.toJson());
    return array;
}

// n video-site favourites "v0".."v<n-1>", as the program stores them: past what is read at once.
QString storedFavourites(int n)
{
    QJsonArray favourites;
    for (int i = 0; i < n; ++i) {
        LibraryTrack track = LibraryTrack::youtube(QStringLiteral("v%1").arg(i));
        track.title = QStringLiteral("Song %1").arg(i);
        favourites.append(track.toJson());
    }
    return QString::fromUtf8(QJsonDocument(favourites).toJson(QJsonDocument::Compact));
}

// Stored favourites just past what one stored value may hold, as a library grown on another
// device, or by another program, would be.
QString favouritesPastTheCap()
{
    QString text = QStringLiteral("[");
    text.reserve(platform::PrefsStore::kMaxValueChars + 64);
    for (int i = 0; text.size() <= platform::PrefsStore::kMaxValueChars; ++i)
        text += QStringLiteral(R"({"kind":"youtube","ref":"v%1","title":"Song"},)").arg(i);
    text += QStringLiteral(R"({"kind":"youtube","ref":"last"}])");
    return text;
}
} // namespace

// The library store over an in-memory preferences store: what each operation saves, notifies and
// pushes, the migration of the first layout and the merge of a pulled library.
class LibraryServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void playlistEdits_data();
    void playlistEdits();
    void trackPathsDenoteTracks_data();
    void trackPathsDenoteTracks();
    void favouritesToggleAndPersist();
    void storedTextIsCountedExactly_data();
    void storedTextIsCountedExactly();
    void savesAreBuiltOnAWorkerOnceForManyChanges_data();
    void savesAreBuiltOnAWorkerOnceForManyChanges();
    void mergeWrittenWhileASaveIsBuiltSurvivesARestart();
    void saveThatFailsOnItsWorkerIsMadeAtTheNextChange();
    void fromLinksPlaylistKeepsItsIdentity();
    void fromLinksPlaylistSurvivesARestartAndALanguage();
    void olderStoreHasItsFromLinksAdoptedOnce();
    void pulledFromLinksIsTheOneALinkFills_data();
    void pulledFromLinksIsTheOneALinkFills();
    void pulledFromLinksIsNamedInTheLanguageAtOnce_data();
    void pulledFromLinksIsNamedInTheLanguageAtOnce();
    void pruneAndReplace();
    void firstLayoutMigratesOnFirstLoad();
    void badStoredValuesLoadWhatIsReadable();
    void pulledLibraryAddsAndUpdatesOnly();
    void playlistIdsAreTimeAndSixCharacters();
    void largeLibraryIsReadOnAWorker();
    void changesWhileLoadingKeepTheStoredLibrary_data();
    void changesWhileLoadingKeepTheStoredLibrary();
    void readStopsWhenTheOwnerGoesOrReloads();
    void libraryPastTheCapIsNeitherReadNorSaved();

private:
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<LibraryService> m_library;
    int m_pushes = 0;
    void makeLibrary();
};

void LibraryServiceTest::init()
{
    m_prefs = std::make_unique<platform::PrefsStore>();
    makeLibrary();
}

void LibraryServiceTest::makeLibrary()
{
    m_pushes = 0;
    m_library = std::make_unique<LibraryService>(*m_prefs, [this] { ++m_pushes; });
}

void LibraryServiceTest::playlistEdits_data()
{
    // An edit on a fresh playlist "P" that already holds the video-site track "v1".
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("trackIds");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("notified");
    QTest::addColumn<int>("pushes");
    QTest::addRow("same track again: nothing") << "add-again" << QStringList{QStringLiteral("yt:v1")} << "P" << 0 << 0;
    QTest::addRow("another track") << "add-other" << QStringList{QStringLiteral("yt:v1"), QStringLiteral("yt:v2")} << "P" << 1 << 1;
    QTest::addRow("remove by track path") << "remove-path" << QStringList{} << "P" << 1 << 1;
    QTest::addRow("blank rename keeps the name, still saves") << "rename-blank" << QStringList{QStringLiteral("yt:v1")} << "P" << 1 << 1;
    QTest::addRow("rename trims") << "rename" << QStringList{QStringLiteral("yt:v1")} << "Run" << 1 << 1;
    QTest::addRow("rename unknown id: nothing") << "rename-unknown" << QStringList{QStringLiteral("yt:v1")} << "P" << 0 << 0;
    QTest::addRow("delete unknown id still saves") << "delete-unknown" << QStringList{QStringLiteral("yt:v1")} << "P" << 1 << 1;
    QTest::addRow("add to unknown playlist: nothing") << "add-unknown" << QStringList{QStringLiteral("yt:v1")} << "P" << 0 << 0;
}

void LibraryServiceTest::playlistEdits()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, trackIds);
    QFETCH(QString, name);
    QFETCH(int, notified);
    QFETCH(int, pushes);
    const AudioPlaylist created = m_library->createPlaylist(QStringLiteral("P"));
    m_library->addToPlaylist(created.id, LibraryTrack::youtube(QStringLiteral("v1")));
    QSignalSpy changed(m_library.get(), &LibraryService::changed);
    m_pushes = 0;

    if (edit == QLatin1String("add-again"))
        m_library->addToPlaylist(created.id, LibraryTrack::youtube(QStringLiteral("v1")));
    else if (edit == QLatin1String("add-other"))
        m_library->addPathToPlaylist(created.id, QStringLiteral("yt:v2"));
    else if (edit == QLatin1String("remove-path"))
        m_library->removePathFromPlaylist(created.id, QStringLiteral("yt:v1"));
    else if (edit == QLatin1String("rename-blank"))
        m_library->renamePlaylist(created.id, QStringLiteral("   "));
    else if (edit == QLatin1String("rename"))
        m_library->renamePlaylist(created.id, QStringLiteral("  Run "));
    else if (edit == QLatin1String("rename-unknown"))
        m_library->renamePlaylist(QStringLiteral("nope"), QStringLiteral("X"));
    else if (edit == QLatin1String("delete-unknown"))
        m_library->deletePlaylist(QStringLiteral("nope"));
    else if (edit == QLatin1String("add-unknown"))
        m_library->addToPlaylist(QStringLiteral("nope"), LibraryTrack::youtube(QStringLiteral("v9")));

    const std::optional<AudioPlaylist> after = m_library->playlistFor(created.id);
    QVERIFY(after);
    QStringList ids;
    for (const LibraryTrack &track : after->tracks)
        ids.append(track.id());
    QCOMPARE(ids, trackIds);
    QCOMPARE(after->name, name);
    QCOMPARE(after->createdAt, created.createdAt);
    QCOMPARE(changed.count(), notified);
    QCOMPARE(m_pushes, pushes);
    // What was saved is what a new service reads back.
    makeLibrary();
    m_library->initialize();
    QCOMPARE(m_library->playlistFor(created.id)->tracks.size(), trackIds.size());
    QCOMPARE(m_library->playlistFor(created.id)->name, name);
}

void LibraryServiceTest::trackPathsDenoteTracks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("id");
    QTest::addRow("video id") << "yt:abc"
                              << "yt:abc";
    QTest::addRow("URL") << "url:https://h.example/a.mp3"
                         << "url:https://h.example/a.mp3?";
    QTest::addRow("local prefix") << "local:/m/a.mp3"
                                  << "local:/m/a.mp3";
    QTest::addRow("plain path") << "/m/a.mp3"
                                << "local:/m/a.mp3";
    QTest::addRow("bare prefix is a path") << "yt:"
                                           << "local:yt:";
}

void LibraryServiceTest::trackPathsDenoteTracks()
{
    QFETCH(QString, path);
    QFETCH(QString, id);
    QCOMPARE(LibraryService::trackFromPath(path).id(), id);
}

void LibraryServiceTest::favouritesToggleAndPersist()
{
    QSignalSpy changed(m_library.get(), &LibraryService::changed);
    QVERIFY(m_library->toggleFavouritePath(QStringLiteral("/m/a.mp3")));
    // A prefixed text is still a plain path here.
    QVERIFY(m_library->toggleFavouritePath(QStringLiteral("yt:abc")));
    QVERIFY(m_library->isFavouritePath(QStringLiteral("yt:abc")));
    QVERIFY(!m_library->isFavourite(LibraryTrack::youtube(QStringLiteral("abc"))));
    QCOMPARE(m_library->favourites().last().id(), QStringLiteral("local:yt:abc"));
    QVERIFY(!m_library->toggleFavouritePath(QStringLiteral("/m/a.mp3")));
    QCOMPARE(m_pushes, 3);
    QCOMPARE(changed.count(), 4); // the first load, then three toggles
    makeLibrary();
    m_library->initialize();
    QCOMPARE(m_library->favourites().size(), 1);
    QVERIFY(m_library->isFavouritePath(QStringLiteral("yt:abc")));
}

// The store's cap is checked before a change is shown, by a count of the text a save will write:
// the count is the text's length, whatever the tracks hold.
void LibraryServiceTest::storedTextIsCountedExactly_data()
{
    QTest::addColumn<QList<LibraryTrack>>("tracks");
    LibraryTrack full = LibraryTrack::directUrl(QStringLiteral("https://a.example/s.mp3?x=1&y=\"q\""), QStringLiteral("Title"),
                                                QStringLiteral("Artist"), QStringLiteral("https://a.example/art.png"), 123456);
    LibraryTrack escaped = LibraryTrack::youtube(QStringLiteral("back\\slash\"quote/"), QStringLiteral("line\nbreak\ttab\rret\bbell\fform"));
    escaped.artist = QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f) + QStringLiteral("</script>");
    LibraryTrack wide = LibraryTrack::local(QStringLiteral("/m/\u00e9t\u00e9 \u6771\u4eac \U0001F3B5.mp3"), -42);
    wide.title = QString(QChar(0xd800)) + QStringLiteral("lone") + QChar(0xdc00);
    LibraryTrack empty = LibraryTrack::youtube(QString(), QString());
    empty.durationMs = std::numeric_limits<qint64>::min() + 1;
    QTest::addRow("none") << QList<LibraryTrack>{};
    QTest::addRow("every field") << QList<LibraryTrack>{full};
    QTest::addRow("escapes") << QList<LibraryTrack>{escaped, full};
    QTest::addRow("beyond Latin, surrogates") << QList<LibraryTrack>{wide};
    QTest::addRow("empty texts, extreme duration") << QList<LibraryTrack>{empty, escaped, wide, full};
}

void LibraryServiceTest::storedTextIsCountedExactly()
{
    QFETCH(QList<LibraryTrack>, tracks);
    QJsonArray favourites;
    for (const LibraryTrack &track : std::as_const(tracks))
        favourites.append(track.toJson());
    QCOMPARE(library::storedChars(tracks), QString::fromUtf8(QJsonDocument(favourites).toJson(QJsonDocument::Compact)).size());
    const QList<audio::AudioPlaylist> playlists{
        {QStringLiteral("p\"1"), QStringLiteral("Mix \u00e9\n"), QDateTime(QDate(2024, 6, 10), QTime(8, 30)), tracks},
        {QStringLiteral("p2"), QString(), QDateTime(QDate(2024, 6, 10), QTime(8, 30), Qt::UTC), {}}};
    QJsonArray lists;
    for (const audio::AudioPlaylist &playlist : playlists)
        lists.append(playlist.toJson());
    QCOMPARE(library::storedChars(playlists), QString::fromUtf8(QJsonDocument(lists).toJson(QJsonDocument::Compact)).size());
}

// The text of a save is built on a worker: the change shows at once, the store holds it once the
// worker is done, changes made meanwhile are written by one more save, and a service that ends
// first (the program quits) writes what it holds, so a restart over the same store shows it.
void LibraryServiceTest::savesAreBuiltOnAWorkerOnceForManyChanges_data()
{
    QTest::addColumn<bool>("restartWhileHeld");
    QTest::addRow("the worker ends") << false;
    QTest::addRow("the program quits first") << true;
}

void LibraryServiceTest::savesAreBuiltOnAWorkerOnceForManyChanges()
{
    QFETCH(bool, restartWhileHeld);
    m_library->initialize();
    QVERIFY(m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("a"))));
    QTRY_VERIFY(m_prefs->getString(LibraryService::kFavouritesKey).value_or(QString()).contains(QStringLiteral("\"a\"")));
    const std::optional<QString> before = m_prefs->getString(LibraryService::kFavouritesKey);
    {
        testsupport::HeldReads held;
        for (int i = 0; i < 10; ++i)
            QVERIFY(m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("n%1").arg(i))));
        QCOMPARE(m_library->favourites().size(), 11);
        QTRY_COMPARE(held.started(), 1);
        QVERIFY(held.thread() != QThread::currentThread());
        QCOMPARE(m_prefs->getString(LibraryService::kFavouritesKey), before);
        if (restartWhileHeld) {
            makeLibrary();
        } else {
            held.release();
            QTRY_VERIFY(m_prefs->getString(LibraryService::kFavouritesKey).value_or(QString()).contains(QStringLiteral("\"n9\"")));
            // The first save's text, then one for the nine changes made while it was built.
            QCOMPARE(held.started(), 2);
            makeLibrary();
        }
    }
    m_library->initialize();
    QCOMPARE(m_library->favourites().size(), 11);
    QCOMPARE(m_library->favourites().last().ref, QStringLiteral("n9"));
}

// A pull's merge written to the store while a save is still being built from the lists before it:
// the save's text does not put the old lists back for good, so a restart over the same store shows
// the pulled favourites beside the user's own.
void LibraryServiceTest::mergeWrittenWhileASaveIsBuiltSurvivesARestart()
{
    m_library->initialize();
    {
        testsupport::HeldReads held(1);
        QVERIFY(m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("a"))));
        QTRY_COMPARE(held.started(), 1);
        QVERIFY(QCoro::waitFor(m_library->applyRemoteSync(jsonArray(QStringLiteral(R"([{"kind":"youtube","ref":"x"}])")), {})));
        QCOMPARE(m_library->favourites().size(), 2);
        QVERIFY(m_prefs->getString(LibraryService::kFavouritesKey).value_or(QString()).contains(QStringLiteral("\"x\"")));
        QSignalSpy writes(m_prefs.get(), &platform::PrefsStore::valueChanged);
        held.release();
        // The held save writes what it was built from; the lists as the merge left them follow.
        QTRY_VERIFY(writes.contains(QVariantList{QString(LibraryService::kFavouritesKey)}));
        QTRY_VERIFY(m_prefs->getString(LibraryService::kFavouritesKey).value_or(QString()).contains(QStringLiteral("\"x\"")));
        QTRY_VERIFY(m_prefs->getString(LibraryService::kFavouritesKey).value_or(QString()).contains(QStringLiteral("\"a\"")));
    }
    makeLibrary();
    m_library->initialize();
    QCOMPARE(m_library->favourites().size(), 2);
    QVERIFY(m_library->isFavourite(LibraryTrack::youtube(QStringLiteral("x"))));
    QVERIFY(m_library->isFavourite(LibraryTrack::youtube(QStringLiteral("a"))));
}

// A save whose text could not be built (the worker threw) saves nothing, and later saves still
// run: the next change writes it along with its own, and a restart shows both.
void LibraryServiceTest::saveThatFailsOnItsWorkerIsMadeAtTheNextChange()
{
    m_library->initialize();
    const auto reads = std::make_shared<std::atomic_int>(0);
    platform::setOffThreadReadWatchForTests([reads] {
        if (reads->fetch_add(1) == 0)
            throw std::runtime_error("out of memory");
    });
    const auto unwatch = qScopeGuard([] { platform::setOffThreadReadWatchForTests({}); });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("a library save could not be built")));
    QVERIFY(m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("a"))));
    QTRY_COMPARE(reads->load(), 1);
    QVERIFY(m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("b"))));
    QTRY_VERIFY(m_prefs->getString(LibraryService::kFavouritesKey).value_or(QString()).contains(QStringLiteral("\"b\"")));
    QVERIFY(m_prefs->getString(LibraryService::kFavouritesKey).value_or(QString()).contains(QStringLiteral("\"a\"")));
    makeLibrary();
    m_library->initialize();
    QCOMPARE(m_library->favourites().size(), 2);
}

// The add-by-link playlist is known by its id: a rename keeps it the one the sheet fills, shown
// under the user's name; another playlist the user names like it is not it.
void LibraryServiceTest::fromLinksPlaylistKeepsItsIdentity()
{
    const AudioPlaylist first = m_library->getOrCreateFromLinksPlaylist();
    QCOMPARE(m_library->shownName(first), QStringLiteral("From Links"));
    QCOMPARE(m_library->getOrCreateFromLinksPlaylist().id, first.id);
    m_library->renamePlaylist(first.id, QStringLiteral("Mixtape"));
    QCOMPARE(m_library->getOrCreateFromLinksPlaylist().id, first.id);
    QCOMPARE(m_library->shownName(*m_library->playlistFor(first.id)), QStringLiteral("Mixtape"));
    const AudioPlaylist namesake = m_library->createPlaylist(QStringLiteral("From Links"));
    QVERIFY(!m_library->isFromLinks(namesake.id));
    QCOMPARE(m_library->getOrCreateFromLinksPlaylist().id, first.id);
    QCOMPARE(m_library->playlists().size(), 2);
    QCOMPARE(m_library->createPlaylist(QStringLiteral("   ")).name, QStringLiteral("Untitled"));
}

// Made with the app in English, then the app restarted over the same stored preferences in
// German: one playlist, named in German, and still the one a link is added to.
void LibraryServiceTest::fromLinksPlaylistSurvivesARestartAndALanguage()
{
    const QString path = testsupport::makeScratchDir(QStringLiteral("libraryfromlinks")) + QStringLiteral("/prefs.json");
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en"));
    QString id;
    {
        platform::JsonFilePrefsStore prefs(path);
        QVERIFY(prefs.load());
        LibraryService library(prefs, [] {});
        id = library.getOrCreateFromLinksPlaylist().id;
        library.addPathToPlaylist(id, QStringLiteral("yt:a"));
        QCOMPARE(library.shownName(*library.playlistFor(id)), QStringLiteral("From Links"));
    }
    i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("de"));
    platform::JsonFilePrefsStore prefs(path);
    QVERIFY(prefs.load());
    LibraryService library(prefs, [] {});
    library.initialize();
    QCOMPARE(library.playlists().size(), 1);
    QCOMPARE(library.shownName(library.playlists().first()), QStringLiteral("Aus Links"));
    const AudioPlaylist again = library.getOrCreateFromLinksPlaylist();
    QCOMPARE(again.id, id);
    QCOMPARE(again.tracks.size(), 1);
    QCOMPARE(library.playlists().size(), 1);
}

// A library stored before the playlist's id was recorded knows it by its stored name: that one is
// adopted when the library is read, and keeps being the one after a rename.
void LibraryServiceTest::olderStoreHasItsFromLinksAdoptedOnce()
{
    m_prefs->setString(LibraryService::kPlaylistsKey.toString(),
                       QStringLiteral(R"([{"id":"mine","name":"Mine","createdAt":"2024-01-01T00:00:00.000Z","tracks":[]},)"
                                      R"({"id":"links","name":"From Links","createdAt":"2024-01-01T00:00:00.000Z","tracks":[{"kind":"youtube","ref":"l0"}]}])"));
    m_prefs->setInt(LibraryService::kSchemaVersionKey.toString(), 2);
    makeLibrary();
    m_library->initialize();
    QVERIFY(m_library->isFromLinks(QStringLiteral("links")));
    QVERIFY(!m_library->isFromLinks(QStringLiteral("mine")));
    m_library->renamePlaylist(QStringLiteral("links"), QStringLiteral("Links I kept"));
    makeLibrary();
    m_library->initialize();
    QCOMPARE(m_library->getOrCreateFromLinksPlaylist().id, QStringLiteral("links"));
    QCOMPARE(m_library->playlists().size(), 2);
}

// A new device (no playlist recorded), or one whose recorded playlist went with another account,
// pulls the cloud's "From Links": the first link added goes to it, and no second one is made.
void LibraryServiceTest::pulledFromLinksIsTheOneALinkFills_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::newRow("new device") << QString();
    QTest::newRow("recorded one not held") << QStringLiteral("1700000000000_gone00");
}

void LibraryServiceTest::pulledFromLinksIsTheOneALinkFills()
{
    QFETCH(QString, recorded);
    if (!recorded.isEmpty())
        m_prefs->setString(QStringLiteral("corvane_audio_from_links_id_v1"), recorded);
    makeLibrary();
    m_library->initialize();
    const QJsonArray pulled = jsonArray(QStringLiteral(
        R"([{"id":"cloudlinks","name":"From Links","createdAt":"2024-01-01T00:00:00.000Z","tracks":[{"kind":"youtube","ref":"l0"}]}])"));
    QVERIFY(QCoro::waitFor(m_library->applyRemoteSync({}, pulled)));
    const AudioPlaylist links = m_library->getOrCreateFromLinksPlaylist();
    QCOMPARE(links.id, QStringLiteral("cloudlinks"));
    m_library->addToPlaylist(links.id, LibraryTrack::youtube(QStringLiteral("l1")));
    QCOMPARE(m_library->playlists().size(), 1);
    QCOMPARE(m_library->playlistFor(links.id)->tracks.size(), 2);
    QVERIFY(m_library->isFromLinks(links.id));
}

// A pull that brings the links playlist (known by its recorded id, or adopted by its stored name)
// shows it in the user's language at once, not only after the library is read again.
void LibraryServiceTest::pulledFromLinksIsNamedInTheLanguageAtOnce_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("shown");
    QTest::newRow("new device") << QString() << QStringLiteral("Aus Links");
    QTest::newRow("recorded one not held") << QStringLiteral("1700000000000_gone00") << QStringLiteral("Aus Links");
    QTest::newRow("recorded one pulled") << QStringLiteral("cloudlinks") << QStringLiteral("Aus Links");
}

void LibraryServiceTest::pulledFromLinksIsNamedInTheLanguageAtOnce()
{
    QFETCH(QString, recorded);
    QFETCH(QString, shown);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("de"));
    if (!recorded.isEmpty())
        m_prefs->setString(QStringLiteral("corvane_audio_from_links_id_v1"), recorded);
    makeLibrary();
    m_library->initialize();
    m_library->createPlaylist(QStringLiteral("Mine"));
    QSignalSpy changed(m_library.get(), &LibraryService::changed);
    const QJsonArray pulled = jsonArray(QStringLiteral(
        R"([{"id":"cloudlinks","name":"From Links","createdAt":"2024-01-01T00:00:00.000Z","tracks":[{"kind":"youtube","ref":"l0"}]}])"));
    QVERIFY(QCoro::waitFor(m_library->applyRemoteSync({}, pulled)));
    QVERIFY(!changed.isEmpty());
    QStringList names;
    for (const AudioPlaylist &playlist : m_library->shownPlaylists())
        names << playlist.name;
    QCOMPARE(names, (QStringList{QStringLiteral("Mine"), shown}));
    // It is the one a link fills from now on.
    QVERIFY(m_library->isFromLinks(QStringLiteral("cloudlinks")));
}

void LibraryServiceTest::pruneAndReplace()
{
    const AudioPlaylist p = m_library->createPlaylist(QStringLiteral("P"));
    m_library->addPathToPlaylist(p.id, QStringLiteral("/gone.mp3"));
    m_library->addPathToPlaylist(p.id, QStringLiteral("yt:v"));
    m_library->addPathToPlaylist(p.id, QStringLiteral("/here.mp3"));
    m_library->toggleFavouritePath(QStringLiteral("/gone.mp3"));
    m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("v")));
    QSignalSpy changed(m_library.get(), &LibraryService::changed);
    m_library->pruneMissing([](const QString &path) { return path == QLatin1String("/here.mp3"); });
    QCOMPARE(m_library->playlistFor(p.id)->trackPaths(), QStringList({QStringLiteral("yt:v"), QStringLiteral("/here.mp3")}));
    QCOMPARE(m_library->favourites().size(), 1);
    QCOMPARE(changed.count(), 1);
    m_library->pruneMissing([](const QString &) { return true; });
    QCOMPARE(changed.count(), 1); // nothing gone: nothing saved

    const LibraryTrack saved = LibraryTrack::local(QStringLiteral("/saved.m4a"));
    QCOMPARE(m_library->replaceTrack(QStringLiteral("yt:v"), saved), 2);
    QCOMPARE(m_library->playlistFor(p.id)->trackPaths(), QStringList({QStringLiteral("/saved.m4a"), QStringLiteral("/here.mp3")}));
    QVERIFY(m_library->isFavourite(saved));
    QCOMPARE(m_library->replaceTrack(QStringLiteral("yt:none"), saved), 0);
}

void LibraryServiceTest::firstLayoutMigratesOnFirstLoad()
{
    m_prefs->setStringList(LibraryService::kFavouritesV1Key, {QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")});
    m_prefs->setString(LibraryService::kPlaylistsV1Key,
                       QStringLiteral(R"([{"id":"p1","name":"Old","createdAt":"2023-01-02T03:04:05.000","tracks":["/m/a.mp3",5]},)"
                                      R"({"id":"p2","tracks":["/m/c.mp3"]}, 7])"));
    makeLibrary();
    m_library->initialize();
    QCOMPARE(m_prefs->getInt(LibraryService::kSchemaVersionKey), std::optional<qint64>(2));
    QCOMPARE(m_library->favourites().size(), 2);
    QVERIFY(m_library->isFavouritePath(QStringLiteral("/m/b.mp3")));
    QCOMPARE(m_library->playlists().size(), 2);
    const AudioPlaylist old = *m_library->playlistFor(QStringLiteral("p1"));
    QCOMPARE(old.name, QStringLiteral("Old"));
    QCOMPARE(old.trackPaths(), QStringList({QStringLiteral("/m/a.mp3")}));
    QCOMPARE(AudioPlaylist::formatCreatedAt(old.createdAt), QStringLiteral("2023-01-02T03:04:05.000"));
    QVERIFY(m_library->playlistFor(QStringLiteral("p2"))->createdAt.isValid());
    // The first layout's keys stay.
    QVERIFY(m_prefs->contains(LibraryService::kFavouritesV1Key));
    QCOMPARE(m_pushes, 0);

    // Favourites of the first layout that are not a list of texts: no version, tried again later.
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_prefs->setString(LibraryService::kFavouritesV1Key, QStringLiteral("/m/a.mp3"));
    makeLibrary();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("migration failed")));
    m_library->initialize();
    QVERIFY(!m_prefs->contains(LibraryService::kSchemaVersionKey));
}

void LibraryServiceTest::badStoredValuesLoadWhatIsReadable()
{
    m_prefs->setInt(LibraryService::kSchemaVersionKey, 2);
    m_prefs->setString(LibraryService::kFavouritesKey, QStringLiteral("[{\"ref\":"));
    m_prefs->setString(LibraryService::kPlaylistsKey,
                       QStringLiteral(R"([{"id":"","name":"no id"},{"id":"p","name":"ok","tracks":[{"ref":"/a.mp3"}]}])"));
    makeLibrary();
    m_library->initialize();
    QVERIFY(m_library->favourites().isEmpty());
    QCOMPARE(m_library->playlists().size(), 1);
    QCOMPARE(m_library->playlists().first().name, QStringLiteral("ok"));
}

void LibraryServiceTest::pulledLibraryAddsAndUpdatesOnly()
{
    m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("a"), QStringLiteral("Old title")));
    m_library->toggleFavouritePath(QStringLiteral("/local-only.mp3"));
    const AudioPlaylist p = m_library->createPlaylist(QStringLiteral("Mine"));
    m_library->addPathToPlaylist(p.id, QStringLiteral("yt:1"));
    m_library->addPathToPlaylist(p.id, QStringLiteral("yt:2"));
    QSignalSpy changed(m_library.get(), &LibraryService::changed);
    m_pushes = 0;

    // The same tracks in another order: nothing changes, nothing is saved.
    QCoro::waitFor(m_library->applyRemoteSync(
        {}, jsonArray(QStringLiteral(R"([{"id":"%1","name":"Renamed","tracks":[{"kind":"youtube","ref":"2"},{"kind":"youtube","ref":"1"}]}])")
                          .arg(p.id))));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_library->playlistFor(p.id)->name, QStringLiteral("Mine"));

    QCoro::waitFor(m_library->applyRemoteSync(
        jsonArray(QStringLiteral(R"([{"kind":"youtube","ref":"a","title":"New title"},{"kind":"youtube","ref":"b"},"junk"])")),
        jsonArray(QStringLiteral(R"([{"id":"%1","name":"Renamed","tracks":[{"kind":"youtube","ref":"3"},{"kind":"youtube","ref":"1"}]},)"
                                 R"({"id":"remote","name":"Theirs","tracks":[]},{"id":"","name":"skipped"}])")
                      .arg(p.id))));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_pushes, 0); // a merge is never pushed back
    const QList<LibraryTrack> favourites = m_library->favourites();
    QCOMPARE(favourites.size(), 3);
    QCOMPARE(favourites.first().title.value_or(QString()), QStringLiteral("New title")); // updated in place
    QVERIFY(m_library->isFavouritePath(QStringLiteral("/local-only.mp3")));
    QCOMPARE(m_library->playlistFor(p.id)->trackPaths(),
             QStringList({QStringLiteral("yt:1"), QStringLiteral("yt:2"), QStringLiteral("yt:3")}));
    QCOMPARE(m_library->playlistFor(p.id)->name, QStringLiteral("Mine"));
    QCOMPARE(m_library->playlists().size(), 2);
    QCOMPARE(m_library->playlists().last().name, QStringLiteral("Theirs"));
    // Saved, so a new service sees the merge.
    makeLibrary();
    m_library->initialize();
    QCOMPARE(m_library->playlists().size(), 2);
    QCOMPARE(m_library->exportForSync().value(QStringLiteral("favourites")).toArray().size(), 3);
}

void LibraryServiceTest::playlistIdsAreTimeAndSixCharacters()
{
    const QRegularExpression form(QStringLiteral("^[0-9]{13}_[a-z0-9]{6}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString id = LibraryService::newPlaylistId();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    QCOMPARE(seen.size(), 50);
}

// 20,000 stored favourites are read on a worker while the UI thread goes on; the library is
// loading meanwhile (memory empty, nothing saved) and holds all of them afterwards.
// Over the program's preferences file: stored favourites past the cap are left out at the start
// with a log, the playlists and other preferences read, the file kept aside; the library works
// on. A pulled library that would grow past the cap is never saved: the stored one stays.
void LibraryServiceTest::libraryPastTheCapIsNeitherReadNorSaved()
{
    const QString path = testsupport::makeScratchDir(QStringLiteral("librarycap")) + QStringLiteral("/prefs.json");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(platform::JsonFilePrefsStore::serialise(
            {{LibraryService::kSchemaVersionKey.toString(), qint64(2)},
             {LibraryService::kFavouritesKey.toString(), favouritesPastTheCap()},
             {LibraryService::kPlaylistsKey.toString(), QStringLiteral(R"([{"id":"p1","name":"Kept","tracks":[{"kind":"youtube","ref":"k"}]}])")},
             {QStringLiteral("other_setting"), true}}));
    }
    platform::JsonFilePrefsStore prefs(path);
    QList<LibraryTrack> shown;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("audio_library_favourites_v2 left out: \\d+ characters, past the cap")));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("read without audio_library_favourites_v2 \\(the file is kept as .oversized\\)")));
    QVERIFY(prefs.load());
    QVERIFY(QFile::exists(path + QStringLiteral(".oversized")));
    QCOMPARE(prefs.getBool(QStringLiteral("other_setting")), std::optional<bool>(true));
    {
        LibraryService library(prefs, [] {});
        library.initialize();
        QVERIFY(library.isLoaded());
        QVERIFY(library.favourites().isEmpty());
        QCOMPARE(library.playlists().size(), 1);
        QCOMPARE(library.playlists().first().name, QStringLiteral("Kept"));
        QVERIFY(library.toggleFavourite(LibraryTrack::youtube(QStringLiteral("new"))));
        // A pulled library that would take the favourites past the cap: what fits is taken and
        // saved, the rest left out, and the user told once how many tracks were.
        const QJsonArray pulled = jsonArray(favouritesPastTheCap());
        // The bars shown (a bar's own time running out changes the host too, and is not one more).
        platform::MessageBarHost &host = platform::MessageBarHost::instance();
        int bars = 0;
        QString told;
        const QMetaObject::Connection counting = connect(&host, &platform::MessageBarHost::currentChanged, this, [&, last = 0]() mutable {
            if (host.shown() && host.currentId() != last) {
                last = host.currentId();
                told = host.text();
                ++bars;
            }
        });
        const auto stopCounting = qScopeGuard([counting] { disconnect(counting); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the library is full: \\d+ pulled tracks left out")));
        const QSet<QString> leftOut = QCoro::waitFor(library.applyRemoteSync(pulled, {})).value();
        shown = library.favourites();
        QVERIFY(shown.size() > 1);
        QCOMPARE(leftOut.size(), pulled.size() + 1 - shown.size());
        const QString beforeLast = pulled.at(pulled.size() - 2).toObject().value(QStringLiteral("ref")).toString();
        QVERIFY(leftOut.contains(QStringLiteral("favourite:") + LibraryTrack::youtube(beforeLast).id()));
        QCOMPARE(shown.first().ref, QStringLiteral("new"));
        QCOMPARE(bars, 1);
        QVERIFY2(told.startsWith(QStringLiteral("The library is full: %1 tracks").arg(leftOut.size())), qPrintable(told));
        // The same cloud copy again: nothing more is taken, and the user is not told again.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the library is full: \\d+ pulled tracks left out")));
        QCOMPARE(QCoro::waitFor(library.applyRemoteSync(pulled, {})).value_or(QSet<QString>()), leftOut);
        QCOMPARE(library.favourites().size(), shown.size());
        QCOMPARE(bars, 1);
        // A track added here past the cap is undone, and the user told.
        LibraryTrack big = LibraryTrack::youtube(QStringLiteral("big"));
        big.title = QString(4096, u'x');
        // Counted before the store is asked: it is never handed the text past its cap.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the library is full: a change past the store's cap is undone")));
        QVERIFY(!library.toggleFavourite(big));
        QCOMPARE(jsonOf(library.favourites()), jsonOf(shown));
        QCOMPARE(platform::MessageBarHost::instance().text(), QStringLiteral("The library is full"));
        QVERIFY(prefs.flush());
    }
    // What was shown is what was saved.
    platform::JsonFilePrefsStore reopened(path);
    QVERIFY(reopened.load());
    LibraryService library(reopened, [] {});
    QVERIFY(QCoro::waitFor(library.untilLoaded()));
    QCOMPARE(jsonOf(library.favourites()), jsonOf(shown));
    QCOMPARE(library.playlists().size(), 1);
}

void LibraryServiceTest::largeLibraryIsReadOnAWorker()
{
    m_prefs->setInt(LibraryService::kSchemaVersionKey, 2);
    const QString stored = storedFavourites(20000);
    QVERIFY(stored.size() > LibraryService::kReadInlineChars);
    m_prefs->setString(LibraryService::kFavouritesKey, stored);
    makeLibrary();
    QSignalSpy changed(m_library.get(), &LibraryService::changed);
    testsupport::HeldReads held;
    m_library->initialize();
    QVERIFY(testsupport::heldOnAWorker(held));
    QVERIFY(m_library->isLoading());
    QVERIFY(!m_library->isLoaded());
    QVERIFY(m_library->favourites().isEmpty());
    testsupport::LoadWatch watch(*m_library);
    QVERIFY(!watch.ended());
    held.release();
    QTRY_VERIFY(watch.ended());
    QVERIFY(watch.loaded());
    QVERIFY(m_library->isLoaded());
    QCOMPARE(m_library->favourites().size(), 20000);
    QCOMPARE(m_library->favourites().at(19999).title, QStringLiteral("Song 19999"));
    QCOMPARE(changed.count(), 1);
    // Loading saved nothing.
    QCOMPARE(m_prefs->getString(LibraryService::kFavouritesKey), stored);
    QCOMPARE(m_pushes, 0);
    // A read whose owner went stops walking the elements.
    std::atomic_bool stopped = true;
    QVERIFY(library::readStoredLibrary(stored, stored, &stopped).favourites.isEmpty());
    stopped = false;
    QCOMPARE(library::readStoredLibrary(stored, {}, &stopped).favourites.size(), 20000);
}

void LibraryServiceTest::changesWhileLoadingKeepTheStoredLibrary_data()
{
    // A change made while 20,000 stored favourites and a stored "From Links" playlist (holding
    // "l0") are read, and what the library holds after the read.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("favourites");
    QTest::addColumn<QStringList>("fromLinks");
    QTest::addColumn<int>("playlists");
    QTest::newRow("a new favourite") << "favourite new" << 20001 << QStringList{QStringLiteral("yt:l0")} << 1;
    QTest::newRow("a stored favourite hearted again") << "favourite stored" << 20000 << QStringList{QStringLiteral("yt:l0")} << 1;
    QTest::newRow("a link added to From Links") << "link" << 20000 << QStringList{QStringLiteral("yt:l0"), QStringLiteral("yt:l1")} << 1;
    QTest::newRow("a new playlist") << "playlist" << 20000 << QStringList{QStringLiteral("yt:l0")} << 2;
    QTest::newRow("a pulled library merged") << "pulled" << 20001 << QStringList{QStringLiteral("yt:l0")} << 1;
    QTest::newRow("a download replacing a stored favourite") << "replace" << 20000 << QStringList{QStringLiteral("yt:l0")} << 1;
}

// Nothing is saved while the stored library is read, so no save writes an empty library over it;
// the change is made again on the stored library when it arrives and saved with all of it.
void LibraryServiceTest::changesWhileLoadingKeepTheStoredLibrary()
{
    QFETCH(QString, edit);
    QFETCH(int, favourites);
    QFETCH(QStringList, fromLinks);
    QFETCH(int, playlists);
    m_prefs->setInt(LibraryService::kSchemaVersionKey, 2);
    const QString storedTracks = storedFavourites(20000);
    const QString storedPlaylists = QStringLiteral(
        R"([{"id":"links","name":"From Links","createdAt":"2024-01-01T00:00:00.000Z","tracks":[{"kind":"youtube","ref":"l0"}]}])");
    m_prefs->setString(LibraryService::kFavouritesKey, storedTracks);
    m_prefs->setString(LibraryService::kPlaylistsKey, storedPlaylists);
    makeLibrary();
    testsupport::HeldReads held;
    m_library->initialize();
    QTRY_COMPARE(held.started(), 1);
    // A pull's merge waits for the load, then merges on a worker.
    std::optional<QCoro::Task<std::optional<QSet<QString>>>> pulling;
    if (edit == QLatin1String("favourite new")) {
        QVERIFY(m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("new"))));
    } else if (edit == QLatin1String("favourite stored")) {
        // Shown as no favourite while loading, so hearted: it stays one.
        QVERIFY(m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("v7"))));
    } else if (edit == QLatin1String("link")) {
        const audio::AudioPlaylist links = m_library->getOrCreateFromLinksPlaylist();
        m_library->addToPlaylist(links.id, LibraryTrack::youtube(QStringLiteral("l1")));
        QCOMPARE(m_library->playlistFor(links.id)->tracks.size(), 1);
    } else if (edit == QLatin1String("playlist")) {
        m_library->createPlaylist(QStringLiteral("Mine"));
    } else if (edit == QLatin1String("pulled")) {
        pulling = m_library->applyRemoteSync(jsonArray(QStringLiteral(R"([{"kind":"youtube","ref":"pulled"}])")), {});
    } else if (edit == QLatin1String("replace")) {
        m_library->replaceTrack(QStringLiteral("yt:v3"), LibraryTrack::local(QStringLiteral("/m/v3.mp3")));
    }
    // Nothing saved yet: the stored lists are as they were.
    QCOMPARE(m_prefs->getString(LibraryService::kFavouritesKey), storedTracks);
    QCOMPARE(m_prefs->getString(LibraryService::kPlaylistsKey), storedPlaylists);
    QCOMPARE(m_pushes, 0);
    held.release();
    QTRY_VERIFY(m_library->isLoaded());
    if (pulling)
        QCoro::waitFor(std::move(*pulling));
    QCOMPARE(m_library->favourites().size(), favourites);
    QCOMPARE(m_library->playlists().size(), playlists);
    QStringList linkIds;
    const std::optional<audio::AudioPlaylist> links = m_library->playlistFor(QStringLiteral("links"));
    QVERIFY(links);
    for (const LibraryTrack &track : links->tracks)
        linkIds.append(track.id());
    QCOMPARE(linkIds, fromLinks);
    if (edit == QLatin1String("replace"))
        QVERIFY(m_library->isFavourite(LibraryTrack::local(QStringLiteral("/m/v3.mp3"))));
    // And so it was saved: read again from the preferences, all of it is there.
    makeLibrary();
    QVERIFY(QCoro::waitFor(m_library->untilLoaded()));
    QCOMPARE(m_library->favourites().size(), favourites);
    QCOMPARE(m_library->playlists().size(), playlists);
    QCOMPARE(m_library->playlistFor(QStringLiteral("links"))->tracks.size(), fromLinks.size());
}

// The service going while its read is held hands nothing to anyone and wakes those that wait; a
// reload (all data deleted) drops the read under way and what was changed for it.
void LibraryServiceTest::readStopsWhenTheOwnerGoesOrReloads()
{
    m_prefs->setInt(LibraryService::kSchemaVersionKey, 2);
    m_prefs->setString(LibraryService::kFavouritesKey, storedFavourites(20000));
    makeLibrary();
    {
        testsupport::HeldReads held;
        testsupport::LoadWatch watch(*m_library);
        QVERIFY(testsupport::heldOnAWorker(held));
        m_library.reset();
        QTRY_VERIFY(watch.ended());
        QVERIFY(!watch.loaded());
    }
    makeLibrary();
    testsupport::HeldReads held;
    m_library->initialize();
    QTRY_COMPARE(held.started(), 1);
    m_library->toggleFavourite(LibraryTrack::youtube(QStringLiteral("new")));
    m_prefs->remove(LibraryService::kFavouritesKey);
    m_library->reload();
    QVERIFY(m_library->isLoaded());
    QVERIFY(m_library->favourites().isEmpty());
    // The dropped read ends on its worker and its answer is handed over on this thread: it changes
    // nothing.
    held.release();
    QThreadPool::globalInstance()->waitForDone();
    for (int round = 0; round < 8; ++round)
        QCoreApplication::processEvents();
    QVERIFY(m_library->favourites().isEmpty());
    QVERIFY(!m_prefs->contains(LibraryService::kFavouritesKey));
}

QTEST_GUILESS_MAIN(LibraryServiceTest)
#include "libraryservicetest.moc"
