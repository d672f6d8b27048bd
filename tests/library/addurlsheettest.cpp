#include "audio/audiourlservice.h"
#include "audio/fakeaudioengine.h"
#include "audio/videositeclient.h"
#include "i18n/applocale.h"
#include "library/addurlsheetstate.h"
#include "library/libraryservice.h"
#include "library/mediasyncservice.h"
#include "platform/clipboard.h"
#include "platform/clockwait.h"
#include "platform/messagebarhost.h"
#include "support/quietviews.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using library::AddUrlSheetState;
using library::LibraryService;
using audio::LibraryTrack;

namespace {

const QString kPlaylistLink = QStringLiteral("https://www.youtube.com/playlist?list=PL1");

// The video site's playlists as the test answers them; each call waits for the test's answer.
class FakePlaylists : public audio::IPlaylistService {
public:
    platform::SharedCompletion<std::optional<QVariantMap>> preview;
    platform::SharedCompletion<QList<QVariantMap>> listing;
    QCoro::Task<std::optional<QVariantMap>> previewYouTubePlaylist(QString) override { co_return co_await preview.wait(); }
    QCoro::Task<QList<QVariantMap>> resolveYouTubePlaylist(QString) override { co_return co_await listing.wait(); }
};

QVariantMap entry(const QString &id, const QString &title)
{
    return {{QStringLiteral("url"), QStringLiteral("https://www.youtube.com/watch?v=") + id},
            {QStringLiteral("title"), title},
            {QStringLiteral("author"), QStringLiteral("Band")}};
}

} // namespace

// The add-from-link sheet's state over a library in memory, the engine on scripted players (for
// "audio plays") and the video site's playlists answered by the test. Direct links resolve
// without the network.
class AddUrlSheetTest : public QObject, private testsupport::FakeAudioEngine {
    Q_OBJECT
private slots:
    void initTestCase() { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); }
    void init();
    void cleanup();
    void videoIds_data();
    void videoIds();
    void kindFollowsTheText();
    void pasteTakesTheClipboardTrimmed();
    void directLinkIsAddedAndHandedOver();
    void whileAudioPlaysTheSheetOnlyTellsSo();
    void playlistEntriesArePicked();
    void failuresAndLateAnswers();
    void linksItCannotAddAreSaidSo_data();
    void linksItCannotAddAreSaidSo();

private:
    std::unique_ptr<AddUrlSheetState> openSheet();

    std::unique_ptr<LibraryService> m_library;
    std::unique_ptr<library::PlayHistoryService> m_history;
    // The sheet's offline download queue, idle: no test here downloads.
    library::UrlAudioDownloader m_downloader{{}};
    audio::SleepTimerService m_sleepTimer;
    FakePlaylists m_playlists;
    std::unique_ptr<audio::AudioUrlService> m_urls;
    // What the sheet pastes from.
    platform::FakeClipboard m_clipboard;
};

void AddUrlSheetTest::init()
{
    startEngine(QStringLiteral("addurl"));
    m_library = std::make_unique<LibraryService>(*m_prefs, [] {});
    m_history = std::make_unique<library::PlayHistoryService>(*m_prefs, [] {});
    m_playlists = FakePlaylists();
    m_urls = std::make_unique<audio::AudioUrlService>(
        audio::AudioUrlService::Services{.makeClient = {}, .prefs = m_prefs.get(), .playlists = &m_playlists});
    platform::MessageBarHost::instance().dismiss();
}

void AddUrlSheetTest::cleanup()
{
    m_urls.reset();
    platform::MessageBarHost::instance().dismiss();
    m_history.reset();
    m_library.reset();
    stopEngine();
}

std::unique_ptr<AddUrlSheetState> AddUrlSheetTest::openSheet()
{
    library::LibraryViews views = testsupport::quietLibraryViews();
    views.links = library::linksOf(*m_urls);
    auto sheet = std::make_unique<AddUrlSheetState>(std::move(views), library::LibraryStores{.library = *m_library, .history = *m_history, .downloader = m_downloader, .sleepTimer = m_sleepTimer},
                                                    m_clipboard);
    sheet->setOpen(true);
    return sheet;
}

void AddUrlSheetTest::videoIds_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("id");
    QTest::addRow("short link") << QStringLiteral("https://youtu.be/abc123?t=5") << QStringLiteral("abc123");
    QTest::addRow("short link without a path") << QStringLiteral("https://youtu.be/") << QString();
    QTest::addRow("subdomain of the short host") << QStringLiteral("https://m.youtu.be/q1") << QStringLiteral("q1");
    QTest::addRow("watch page") << QStringLiteral("https://www.youtube.com/watch?list=L&v=xyz") << QStringLiteral("xyz");
    QTest::addRow("empty v") << QStringLiteral("https://www.youtube.com/watch?v=") << QString();
    QTest::addRow("shorts") << QStringLiteral("https://youtube.com/shorts/s1") << QStringLiteral("s1");
    QTest::addRow("shorts without an id") << QStringLiteral("https://youtube.com/shorts") << QString();
    QTest::addRow("not a link") << QStringLiteral("hello there") << QString();
}

void AddUrlSheetTest::videoIds()
{
    QFETCH(QString, link);
    QFETCH(QString, id);
    QCOMPARE(AddUrlSheetState::extractYouTubeId(link).value_or(QString()), id);
}

// Paste puts the clipboard's text, trimmed, in the field; a blank clipboard leaves the field as it was.
void AddUrlSheetTest::pasteTakesTheClipboardTrimmed()
{
    std::unique_ptr<AddUrlSheetState> sheet = openSheet();
    m_clipboard.setText(QStringLiteral("  https://media.test/a.mp3 \n"));
    sheet->pasteFromClipboard();
    QCOMPARE(sheet->text(), QStringLiteral("https://media.test/a.mp3"));
    m_clipboard.setText(QStringLiteral("   "));
    sheet->pasteFromClipboard();
    QCOMPARE(sheet->text(), QStringLiteral("https://media.test/a.mp3"));
}

// An empty field and a plain word are unsupported; an .mp3 link is direct audio. A preview stands
// for the link it was made from: an edit, within the same kind or not, drops it.
void AddUrlSheetTest::kindFollowsTheText()
{
    std::unique_ptr<AddUrlSheetState> sheet = openSheet();
    QCOMPARE(sheet->kind(), int(AddUrlSheetState::Unsupported));
    sheet->setText(QStringLiteral("song"));
    QCOMPARE(sheet->kind(), int(AddUrlSheetState::Unsupported));
    sheet->resolve(); // nothing to preview
    QVERIFY(!sheet->busy());
    sheet->setText(QStringLiteral("https://cdn.test/a.mp3"));
    QCOMPARE(sheet->kind(), int(AddUrlSheetState::DirectAudio));
    sheet->resolve();
    QTRY_VERIFY(sheet->hasResolved());
    QVERIFY(!sheet->busy());
    QCOMPARE(sheet->resolvedTitle(), QStringLiteral("a"));
    sheet->setText(QStringLiteral("https://cdn.test/b.mp3"));
    QCOMPARE(sheet->kind(), int(AddUrlSheetState::DirectAudio));
    QVERIFY(!sheet->hasResolved());
    QVERIFY(sheet->resolvedTitle().isEmpty());
    sheet->confirm(); // nothing previewed for this link: nothing is added
    QVERIFY(m_library->getOrCreateFromLinksPlaylist().tracks.isEmpty());
    sheet->resolve();
    QTRY_VERIFY(sheet->hasResolved());
    QCOMPARE(sheet->resolvedTitle(), QStringLiteral("b"));
    sheet->setText(kPlaylistLink);
    QCOMPARE(sheet->kind(), int(AddUrlSheetState::YoutubePlaylist));
    QVERIFY(!sheet->hasResolved());
}

// Add and play: the track goes into "From Links" and the favourites, the sheet asks to close and
// hands the track over; confirming the same link again keeps it a favourite, and adds no second copy.
void AddUrlSheetTest::directLinkIsAddedAndHandedOver()
{
    std::unique_ptr<AddUrlSheetState> sheet = openSheet();
    QSignalSpy closed(sheet.get(), &AddUrlSheetState::closeRequested);
    QSignalSpy added(sheet.get(), &AddUrlSheetState::trackAdded);
    sheet->setText(QStringLiteral("https://cdn.test/a.mp3"));
    sheet->resolve();
    QTRY_VERIFY(sheet->hasResolved());
    sheet->confirm();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(added.size(), 1);
    const std::optional<LibraryTrack> track = LibraryTrack::fromJson(QJsonObject::fromVariantMap(added.at(0).at(0).toMap()));
    QVERIFY(track);
    QCOMPARE(track->kind, audio::LibraryTrackKind::DirectUrl);
    const LibraryTrack inLinks = m_library->getOrCreateFromLinksPlaylist().tracks.value(0);
    QCOMPARE(inLinks.id(), track->id());
    QVERIFY(m_library->isFavourite(*track));
    sheet->confirm();
    QVERIFY(m_library->isFavourite(*track));
    QCOMPARE(m_library->favourites().size(), 1);
    QCOMPARE(m_library->getOrCreateFromLinksPlaylist().tracks.size(), 1);
}

// While audio plays the sheet closes with the keep-playing message and hands nothing over.
void AddUrlSheetTest::whileAudioPlaysTheSheetOnlyTellsSo()
{
    m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3"))}, 0);
    run(0);
    QTRY_VERIFY(m_manager->playing());
    std::unique_ptr<AddUrlSheetState> sheet = openSheet();
    QSignalSpy closed(sheet.get(), &AddUrlSheetState::closeRequested);
    QSignalSpy added(sheet.get(), &AddUrlSheetState::trackAdded);
    sheet->setText(QStringLiteral("https://cdn.test/tune.mp3"));
    sheet->resolve();
    QTRY_VERIFY(sheet->hasResolved());
    const QString title = sheet->resolvedTitle();
    QCOMPARE(title, QStringLiteral("tune"));
    sheet->confirm();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(added.size(), 0);
    QCOMPARE(platform::MessageBarHost::instance().text(), QStringLiteral("\"%1\" added — current track keeps playing").arg(title));
}

// A playlist link: Preview shows its summary, List tracks lists and selects every entry; Clear
// empties the selection and confirming then only asks for one; one checked entry is added.
void AddUrlSheetTest::playlistEntriesArePicked()
{
    std::unique_ptr<AddUrlSheetState> sheet = openSheet();
    QSignalSpy added(sheet.get(), &AddUrlSheetState::tracksAdded);
    sheet->setText(kPlaylistLink);
    sheet->resolve();
    QVERIFY(sheet->busy());
    m_playlists.preview.complete(QVariantMap{{QStringLiteral("title"), QStringLiteral("Mix")},
                                             {QStringLiteral("author"), QStringLiteral("Someone")},
                                             {QStringLiteral("videoCount"), 3}});
    QVERIFY(sheet->hasPlaylist());
    QVERIFY(!sheet->busy());
    QCOMPARE(sheet->playlistSubtitle(), QStringLiteral("Someone · 3 tracks"));
    sheet->confirm(); // nothing listed yet: lists instead
    QVERIFY(sheet->busy());
    m_playlists.listing.complete({entry(QStringLiteral("v1"), QStringLiteral("One")), entry(QStringLiteral("v2"), QStringLiteral("Two")),
                                  entry(QStringLiteral("v3"), QStringLiteral("Three"))});
    QCOMPARE(sheet->entries().size(), 3);
    QCOMPARE(sheet->selectedCount(), 3);
    sheet->clearPlaylistSelection();
    QCOMPARE(sheet->selectedCount(), 0);
    sheet->confirm();
    QCOMPARE(platform::MessageBarHost::instance().text(), QStringLiteral("Select at least one track."));
    QCOMPARE(added.size(), 0);
    sheet->togglePlaylistTrack(1, true);
    QCOMPARE(sheet->selectedCount(), 1);
    sheet->confirm();
    QCOMPARE(added.size(), 1);
    const QVariantList tracks = added.at(0).at(0).toList();
    QCOMPARE(tracks.size(), 1);
    QCOMPARE(LibraryTrack::fromJson(QJsonObject::fromVariantMap(tracks.at(0).toMap()))->id(), QStringLiteral("yt:v2"));
    QCOMPARE(m_library->getOrCreateFromLinksPlaylist().tracks.size(), 1);
}

// A listing that fails shows only the error row; a preview that answers after the sheet closed,
// or after the field took another link, changes nothing.
void AddUrlSheetTest::failuresAndLateAnswers()
{
    std::unique_ptr<AddUrlSheetState> sheet = openSheet();
    sheet->setText(kPlaylistLink);
    sheet->resolve();
    m_playlists.preview.complete(QVariantMap{{QStringLiteral("title"), QStringLiteral("Mix")}});
    sheet->listPlaylistTracks();
    m_playlists.listing.complete({}); // empty or private
    QCOMPARE(sheet->errorText(), QStringLiteral("YouTube is temporarily unavailable. Please try again later."));
    QVERIFY(!sheet->busy());
    QVERIFY(sheet->entries().isEmpty());

    m_playlists = FakePlaylists();
    std::unique_ptr<AddUrlSheetState> closing = openSheet();
    closing->setText(kPlaylistLink);
    closing->resolve();
    closing->setOpen(false);
    m_playlists.preview.complete(QVariantMap{{QStringLiteral("title"), QStringLiteral("Late")}});
    QVERIFY(!closing->hasPlaylist());

    m_playlists = FakePlaylists();
    std::unique_ptr<AddUrlSheetState> edited = openSheet();
    edited->setText(kPlaylistLink);
    edited->resolve();
    QVERIFY(edited->busy());
    edited->setText(QStringLiteral("https://www.youtube.com/playlist?list=PL2"));
    QVERIFY(!edited->busy()); // Preview is free for the new link
    m_playlists.preview.complete(QVariantMap{{QStringLiteral("title"), QStringLiteral("For PL1")}});
    QVERIFY(!edited->hasPlaylist());
    QVERIFY(edited->playlistTitle().isEmpty());
    QVERIFY(!edited->busy());
}

void AddUrlSheetTest::linksItCannotAddAreSaidSo_data()
{
    QTest::addColumn<QString>("link");
    QTest::addRow("a word") << QStringLiteral("song");
    QTest::addRow("a web page") << QStringLiteral("https://example.test/page.html");
    QTest::addRow("a file of another kind") << QStringLiteral("http://127.0.0.1:18811/file.bin");
    QTest::addRow("the site's page of no video") << QStringLiteral("https://www.youtube.com/about");
    QTest::addRow("a short link naming no video") << QStringLiteral("https://youtu.be/file.bin");
    QTest::addRow("a watch page without its video") << QStringLiteral("https://www.youtube.com/watch?v=");
}

// Return on a link that is neither an audio file nor one of the site's videos answers that the
// link is not one the sheet can add, at once: never that the site is down, never silence.
void AddUrlSheetTest::linksItCannotAddAreSaidSo()
{
    QFETCH(QString, link);
    std::unique_ptr<AddUrlSheetState> sheet = openSheet();
    sheet->setText(link);
    sheet->resolve();
    QCOMPARE(sheet->errorText(), QStringLiteral("This link is not a supported audio source."));
    QVERIFY(!sheet->busy());
    QVERIFY(!sheet->hasResolved());
    // An edit clears it, as for any answer.
    sheet->setText(QStringLiteral("https://cdn.test/a.mp3"));
    QVERIFY(sheet->errorText().isEmpty());
}

QTEST_GUILESS_MAIN(AddUrlSheetTest)
#include "addurlsheettest.moc"
