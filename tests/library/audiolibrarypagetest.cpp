#include "audio/audioartworkservice.h"
#include "audio/audiomanager.h"
#include "audio/audiourlservice.h"
#include "desktop/libraryrecommendations.h"
#include "desktop/recommendationsservice.h"
#include "i18n/applocale.h"
#include "library/audiolibrarypagestate.h"
#include "library/install.h"
#include "library/librarysearchsheetstate.h"
#include "library/trackartprovider.h"
#include "library/trackartworkstate.h"
#include "library/onlinesearchhistory.h"
#include "library/nowplayingsidepanelstate.h"
#include "library/recommendationfeed.h"
#include "platform/mpvmediaplayer.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "audio/audiolyricsservice.h"
#include "platform/appnavigator.h"
#include "platform/messagebarhost.h"
#include "storage/storageservice.h"
#include "uikit/platformglyphs.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/heldreads.h"
#include "support/mediafixtures.h"
#include "support/quickitems.h"
#include "support/quietviews.h"
#include "support/scriptedhttpserver.h"
#include "support/shotreading.h"
#include "support/testsupport.h"
#include "support/videoplaylistsofatest.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QQuickImageResponse>
#include "audio/audiometadataservice.h"
#include <QFile>
#include <array>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <QUrlQuery>
#include <QtEndian>


using namespace corvane;
using audio::LibraryTrack;

namespace {

using testsupport::findItem;
using testsupport::findText;

// The program's root reduced to its navigator.
const char kRoot[] = R"(
import QtQuick
import QtQuick.Controls
import Corvane.Platform
ApplicationWindow {
    width: 800; height: 500; visible: true
    property alias navigator: navigator
    // Right to left as the program's root element turns it on for such a language.
    property bool rightToLeft: false
    function reset() { navigator.pop(null) }
    Connections {
        target: AppNavigator
        function onPushRequested(page, properties) { AppNavigator.reportPushed(navigator.push(page, properties)) }
        function onPopRequested() { if (navigator.depth > 1) navigator.pop() }
        function onReplaceRequested(page, properties) { navigator.replace(page, properties) }
    }
    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        LayoutMirroring.enabled: rightToLeft
        LayoutMirroring.childrenInherit: true
        initialItem: Item { objectName: "start" }
    }
}
)";

QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

audio::YouTubeMusicSearchResult musicHit(const QString &id, const QString &title)
{
    return {id, title, QStringLiteral("Band"), QStringLiteral("https://www.youtube.com/watch?v=") + id, std::nullopt, 200000};
}


// The songs of a chart answer of the fake: title, artist, picture link.
testsupport::ScriptedResponse chartOf(const QList<std::array<QString, 3>> &songs)
{
    QJsonArray results;
    for (const auto &song : songs)
        results.append(QJsonObject{{QStringLiteral("name"), song[0]}, {QStringLiteral("artistName"), song[1]}, {QStringLiteral("artworkUrl100"), song[2]}});
    return testsupport::ScriptedResponse::ok(json({{QStringLiteral("feed"), QJsonObject{{QStringLiteral("results"), results}}}}),
                                             "application/json");
}

// The "term" of every request the fake got on path.
QStringList termsAsked(const testsupport::ScriptedHttpServer &server, const QByteArray &path)
{
    QStringList terms;
    for (const testsupport::RecordedRequest &request : server.requests(path)) {
        const QUrl url(QStringLiteral("http://x") + QString::fromLatin1(request.path).replace(QLatin1Char('+'), QStringLiteral("%20")));
        terms.append(QUrlQuery(url).queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
    }
    return terms;
}

// The first visible item under root named objectName whose text is text.
QQuickItem *itemWithText(QQuickItem *root, const QString &objectName, const QString &text)
{
    return testsupport::findItem(root, objectName, [&text](QQuickItem *item) {
        return item->isVisible() && item->property("text").toString() == text;
    });
}

QStringList texts(QQuickItem *root, const QString &objectName)
{
    QStringList found;
    testsupport::findItem(root, objectName, [&found](QQuickItem *item) {
        if (item->isVisible())
            found.append(item->property("text").toString());
        return false;
    });
    return found;
}

} // namespace

// The audio library screen in a window over real storage folders and the engine on silent
// output: its lists, tabs, layout, the playing tile and the player it opens.
class AudioLibraryPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void homeFeedShowsFilesAndRecentPlays();
    void layoutFollowsTheWindow_data();
    void layoutFollowsTheWindow();
    void tabsAndSort();
    void playingFileIsMarked();
    void playerOpenedFromThePlayerTakesItsPlace();
    void sidePanelOpensThePlaybackInProgress();
    void playlistScreenListsLocalFilesFirst();
    void emptySourceShowsRecentQueries();
    void searchSheetPlaysAnOfflineMatch();
    void searchHitPlaylistPickerAddsAndCloses();
    void linkFromThePlaylistsTabIsAddedAndPlays();
    void plainLinkIsAnsweredInASheetThatFitsTheWindow();
    void playlistEntriesPlayFromTheFirstAdded();
    void busyLinkBarsPlayNow();
    void forYouShelfPlaysItsSeed();
    void searchSheetForYouRowAndIdleView();
    void pullToRefreshRebuildsTheFeed();
    void onlineHitRows();
    void tilesAndCardsShowTheirArtwork();
    void hostileCatalogueArtHoldsNoTile_data();
    void hostileCatalogueArtHoldsNoTile();
    void localArtworkIsAskedByTheTagsOnly_data();
    void localArtworkIsAskedByTheTagsOnly();
    void ownCoversComeThroughTheTrackArtProvider();
    void trackArtProviderAnswersKnownTracksOnly_data();
    void trackArtProviderAnswersKnownTracksOnly();
    void backArrowLeadsAndPointsTheReadingWay_data();
    void backArrowLeadsAndPointsTheReadingWay();
    void storedLibraryReadOnAWorkerShowsWhenRead();

private:
    static QCoro::Task<std::optional<QByteArray>> noIcon(QString) { co_return std::nullopt; }
    // The views' table: the music search of the hits below, no radio, and these site icons.
    library::LibraryViews views(std::function<QCoro::Task<std::optional<QByteArray>>(QString)> siteIcon)
    {
        return {.siteIcon = std::move(siteIcon),
                .music = {.search = [this](QString query) -> QCoro::Task<QList<audio::YouTubeMusicSearchResult>> {
                              m_searched.append(query);
                              co_return m_hits.value(query);
                          },
                          .radio = [](QHash<QString, double>, QString, QString, QString) -> QCoro::Task<QList<audio::YouTubeMusicSearchResult>> { co_return {}; },
                          .warm = [](QStringList) {}},
                .lyrics = testsupport::noLyrics(),
                .artwork = library::artworkOf(*m_catalogue),
                .links = library::linksOf(*m_links),
                .recommendations = *m_recommendations,
                .tags = m_tags};
    }
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    // Resizes the window and waits until its content has the new size: positions read before that
    // belong to the old layout.
    bool resized(QSize size) const
    {
        window()->resize(size);
        return QTest::qWaitFor([this, size] { return window()->contentItem()->size() == QSizeF(size); }, 20000);
    }
    QQuickItem *openLibrary(bool fromPlayer);
    // The for-you feed of two songs from the loopback chart ("Tune One" by Band with a picture,
    // "Solo" without artist or picture), rebuilt now.
    void fillFeed();
    QQuickItem *openSearchSheet(QQuickItem *page);
    QObject *state(QQuickItem *page) const { return page->property("libraryState").value<QObject *>(); }
    QString m_root;
    QString m_b;
    QString m_c;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<storage::StorageService> m_storage;
    std::unique_ptr<library::Installed> m_library;
    // The views' offline download queue, idle (the library here is installed without what it
    // fetches with; no test here downloads a track).
    library::UrlAudioDownloader m_downloads{{}};
    // The music catalogue the tiles ask for art (the loopback server's).
    std::unique_ptr<audio::AudioArtworkService> m_catalogue;
    // The link service that resolves the tracks that are not the loopback tone.
    std::unique_ptr<audio::AudioUrlService> m_links;
    std::unique_ptr<desktop::RecommendationsService> m_recommendationsService;
    std::unique_ptr<desktop::LibraryRecommendations> m_recommendations;
    std::unique_ptr<audio::AudioManager> m_manager;
    // The tag reader of the views, as the program's (outlives the engines).
    audio::AudioMetadataService m_tags;
    // The player's sleep timer, as the program's (outlives the engines).
    audio::SleepTimerService m_sleepTimer;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;
    // The chart, the song searches, the artwork catalogue, pictures and a tone, on loopback.
    std::unique_ptr<testsupport::ScriptedHttpServer> m_web;
    // The music search's answers by query, and the queries asked.
    QHash<QString, QList<audio::YouTubeMusicSearchResult>> m_hits;
    QStringList m_searched;
};

void AudioLibraryPageTest::initTestCase()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    // The icon fonts, for what the drawn window is read for.
    QVERIFY(uikit::PlatformGlyphs::loadFonts());
    // libmpv starts only under the "C" numeric locale.
    platform::useCNumericLocale();
    // The wide player looks up lyrics: a closed port on this machine.
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(audio::AudioLyricsService::kLrclibService),
                                                  QUrl(QStringLiteral("http://127.0.0.1:9")));
    m_root = testsupport::makeScratchDir(QStringLiteral("librarypage"));
    m_paths = std::make_unique<platform::Paths>(m_root);
    platform::Paths::setInstance(m_paths.get());
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    m_storage = std::make_unique<storage::StorageService>(*m_paths, *m_prefs);
    m_library = library::install(*m_prefs, testsupport::VideoPlaylistsOfATest().sync(), {});
    m_web = std::make_unique<testsupport::ScriptedHttpServer>();
    QVERIFY(m_web->listen());
    platform::ServiceHosts &hosts = platform::ServiceHosts::instance();
    hosts.setBaseUrl(QString::fromLatin1(desktop::RecommendationsService::chartService), m_web->url("/rss"));
    hosts.setBaseUrl(QString::fromLatin1(desktop::RecommendationsService::searchService), m_web->url("/recs"));
    hosts.setBaseUrl(QString::fromLatin1(desktop::RecommendationsService::deezerService), QUrl(QStringLiteral("http://127.0.0.1:9")));
    hosts.setBaseUrl(QString::fromLatin1(audio::AudioArtworkService::kItunesService), m_web->url("/itunes"));
    hosts.setBaseUrl(QString::fromLatin1(audio::AudioArtworkService::kDeezerService), QUrl(QStringLiteral("http://127.0.0.1:9")));
    m_catalogue = std::make_unique<audio::AudioArtworkService>(testsupport::quietHttp(), m_paths.get());
    m_links = std::make_unique<audio::AudioUrlService>(audio::AudioUrlService::Services{.makeClient = {}, .prefs = m_prefs.get(), .playlists = nullptr});
    m_recommendationsService = std::make_unique<desktop::RecommendationsService>(nullptr, testsupport::quietHttp());
    m_recommendationsService->setLocaleName(QStringLiteral("en_US"));
    // The library shows the recommendations service's feed, handed in its views as the composition root hands it.
    m_recommendations = std::make_unique<desktop::LibraryRecommendations>(*m_recommendationsService);
    // Until a test serves a chart the feed stays empty.
    m_web->serve("/rss/api/v1/us/itunes-music/top-songs/20/explicit.json",
                 testsupport::ScriptedResponse::ok(json({{QStringLiteral("feed"), QJsonObject{{QStringLiteral("results"), QJsonArray()}}}}),
                                                   "application/json"));
    m_web->serve("/rss/api/v1/us/itunes-music/top-songs/12/explicit.json",
                 testsupport::ScriptedResponse::ok(json({{QStringLiteral("feed"), QJsonObject{{QStringLiteral("results"), QJsonArray()}}}}),
                                                   "application/json"));
    m_web->serve("/recs/search", testsupport::ScriptedResponse::ok(json({{QStringLiteral("results"), QJsonArray()}}), "application/json"));
    m_web->serve("/itunes/search", testsupport::ScriptedResponse::ok(json({{QStringLiteral("results"), QJsonArray()}}), "application/json"));
    audio::AudioManager::Services services{.http = testsupport::quietHttp()};
    // A video-site track plays the tone the loopback server serves; other links resolve as usual.
    services.resolve = [this](const QString &link) -> QCoro::Task<audio::ResolvedAudio> {
        if (link.contains(QLatin1String("youtube.com/watch")))
            co_return audio::ResolvedAudio{m_web->url("/tone.mp3").toString(), link, QStringLiteral("Song"), QStringLiteral("Band"),
                                           std::nullopt, true, 6000};
        const audio::ResolvedAudio resolved = co_await m_links->resolve(link);
        co_return resolved;
    };
    services.createPlayer = [](const platform::PlayerBuffering &buffering) -> std::unique_ptr<platform::MediaPlayer> {
        return std::make_unique<platform::MpvMediaPlayer>(platform::MpvMediaPlayer::Options{buffering, QStringLiteral("null")});
    };
    services.prefs = m_prefs.get();
    services.paths = m_paths.get();
    services.fetchTrackDurationScored = [](const QString &, const QString &) -> QCoro::Task<std::optional<audio::TrackDurationLookup>> {
        co_return std::nullopt;
    };
    services.fetchArtwork = [](const QString &, const QString &) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    services.cachedArtworkFile = [](const QString &, const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    m_manager = std::make_unique<audio::AudioManager>(services);
    testsupport::awaitTask(m_library->history.bootstrap());

    QDir().mkpath(m_paths->audioDir());
    m_b = m_paths->audioDir() + QStringLiteral("/b.mp3");
    m_c = m_paths->audioDir() + QStringLiteral("/C.mp3");
    QVERIFY(testsupport::makeTone(m_b, 6));
    QVERIFY(testsupport::makeTone(m_c, 1));
    {
        QFile tone(m_b);
        QVERIFY(tone.open(QIODevice::ReadOnly));
        m_web->serve("/tone.mp3", testsupport::ScriptedResponse::ok(tone.readAll(), "audio/mpeg"));
    }

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachQuietViews(*m_engine, *m_storage);
    library::attachViews(*m_engine, views(noIcon));
    library::attachStores(*m_engine, {.library = m_library->library, .history = m_library->history, .downloader = m_downloads, .sleepTimer = m_sleepTimer});
    library::TrackArtProvider::attach(*m_engine, m_tags);
    QQmlComponent page(m_engine.get(), library::audioLibraryPage());
    QVERIFY2(page.isReady(), qPrintable(page.errorString()));
    QQmlComponent component(m_engine.get());
    component.setData(kRoot, QUrl(QStringLiteral("qrc:/root.qml")));
    m_window.reset(component.create());
    QVERIFY2(m_window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void AudioLibraryPageTest::cleanupTestCase()
{
    m_window.reset();
    m_engine.reset();
    m_manager.reset();
    m_recommendations.reset();
    m_recommendationsService.reset();
    m_library.reset();
    platform::Paths::setInstance(nullptr);
}

void AudioLibraryPageTest::init() { window()->resize(800, 500); }

void AudioLibraryPageTest::cleanup()
{
    m_window->setProperty("rightToLeft", false);
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    QMetaObject::invokeMethod(m_window.get(), "reset");
    QTRY_COMPARE(navigator->property("depth").toInt(), 1);
}

QQuickItem *AudioLibraryPageTest::openLibrary(bool fromPlayer)
{
    library::openAudioLibrary(fromPlayer);
    QQuickItem *page = nullptr;
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    const auto shown = [navigator, &page] {
        page = navigator->property("currentItem").value<QQuickItem *>();
        return page && page->objectName() == QLatin1String("audioLibraryPage") && !navigator->property("busy").toBool();
    };
    if (!QTest::qWaitFor(shown, 5000))
        qWarning() << "no library page on top:" << page << navigator->property("depth");
    return page;
}

void AudioLibraryPageTest::homeFeedShowsFilesAndRecentPlays()
{
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QVERIFY(!findItem(page, QStringLiteral("nowPlayingSidePanel"))->property("panelState").value<QObject *>()->property("hasItem").toBool());
    QCOMPARE(findItem(page, QStringLiteral("libraryTitle"))->property("text").toString(), QStringLiteral("Audio Library"));
    QTRY_COMPARE(texts(page, QStringLiteral("tileTitle")).size(), 2);
    QVERIFY(!findItem(page, QStringLiteral("recentlyPlayedHeader"))->isVisible());
    // A play anywhere in the app shows on the shelf at once.
    audio::MediaItem played;
    played.id = QStringLiteral("yt:abc");
    played.title = QStringLiteral("Played Song");
    played.extras = {{QStringLiteral("kind"), QStringLiteral("youtube")}, {QStringLiteral("url"), QStringLiteral("abc")}};
    m_library->history.handleMediaItem(played);
    QTRY_VERIFY(findItem(page, QStringLiteral("recentlyPlayedHeader"))->isVisible());
    QTRY_COMPARE(texts(page, QStringLiteral("recentTitle")), QStringList{QStringLiteral("Played Song")});
    QCOMPARE(findItem(page, QStringLiteral("recentShelf"))->height(), 176.0);
}

void AudioLibraryPageTest::layoutFollowsTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("panel");
    QTest::addColumn<double>("tabsWidth");
    QTest::addRow("1300x700 splits") << QSize(1300, 700) << true << 860.0;
    QTest::addRow("1300x1400 centres") << QSize(1300, 1400) << false << 860.0;
    QTest::addRow("800x500 fills") << QSize(800, 500) << false << 800.0;
}

void AudioLibraryPageTest::layoutFollowsTheWindow()
{
    QFETCH(QSize, size);
    QFETCH(bool, panel);
    QFETCH(double, tabsWidth);
    window()->resize(size);
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QTRY_COMPARE(page->width(), double(size.width()));
    QCOMPARE(findItem(page, QStringLiteral("nowPlayingSidePanel"))->isVisible(), panel);
    QCOMPARE(findItem(page, QStringLiteral("miniPlayerSlot"))->isVisible(), !panel);
    QTRY_COMPARE(findItem(page, QStringLiteral("libraryTabs"))->width(), tabsWidth);
}

void AudioLibraryPageTest::tabsAndSort()
{
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QObject *lib = state(page);
    QTRY_COMPARE(texts(page, QStringLiteral("tileTitle")), (QStringList{QStringLiteral("C"), QStringLiteral("b")}));
    lib->setProperty("sort", 1);
    QTRY_COMPARE(texts(page, QStringLiteral("tileTitle")), (QStringList{QStringLiteral("b"), QStringLiteral("C")}));
    lib->setProperty("sort", 2);
    QTRY_COMPARE(texts(page, QStringLiteral("tileTitle")), (QStringList{QStringLiteral("b"), QStringLiteral("C")}));

    testsupport::click(window(), findItem(page, QStringLiteral("navItem1")));
    QTRY_COMPARE(lib->property("tabIndex").toInt(), 1);
    QTRY_VERIFY(findItem(page, QStringLiteral("favouritesEmpty"))->isVisible());
    m_library->library.toggleFavouritePath(m_c);
    QTRY_VERIFY(!findItem(page, QStringLiteral("favouritesEmpty"))->isVisible());
    QTRY_COMPARE(texts(page, QStringLiteral("tileTitle")).filter(QStringLiteral("C")).size(), 1);
    // Search opens its sheet and never becomes the tab.
    testsupport::click(window(), findItem(page, QStringLiteral("navItem3")));
    QCOMPARE(lib->property("tabIndex").toInt(), 1);
    auto *searchSheet = page->findChild<QObject *>(QStringLiteral("librarySearchSheet"));
    QTRY_VERIFY(searchSheet->property("opened").toBool());
    QVERIFY(QMetaObject::invokeMethod(searchSheet, "close"));
    QTRY_VERIFY(!searchSheet->property("visible").toBool());

    testsupport::click(window(), findItem(page, QStringLiteral("navItem2")));
    QTRY_COMPARE(lib->property("tabIndex").toInt(), 2);
    QTRY_VERIFY(findItem(page, QStringLiteral("playlistsEmpty"))->isVisible());
    const audio::AudioPlaylist playlist = m_library->library.createPlaylist(QStringLiteral("  morning run"));
    QTRY_COMPARE(texts(page, QStringLiteral("playlistInitial")), QStringList{QStringLiteral("M")});
    QCOMPARE(texts(page, QStringLiteral("playlistCount")), QStringList{QStringLiteral("0 tracks")});
    m_library->library.addPathToPlaylist(playlist.id, m_b);
    QTRY_COMPARE(texts(page, QStringLiteral("playlistCount")), QStringList{QStringLiteral("1 track")});
    m_library->library.deletePlaylist(playlist.id);
    m_library->library.toggleFavouritePath(m_c);
}

void AudioLibraryPageTest::playingFileIsMarked()
{
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QTRY_COMPARE(texts(page, QStringLiteral("tileTitle")).size(), 2);
    QCOMPARE(texts(page, QStringLiteral("playingMarker")).size(), 0);
    testsupport::awaitTask(m_manager->runner().playPlaylist({m_b}, 0));
    QTRY_COMPARE(texts(page, QStringLiteral("playingMarker")).size(), 1);
    QQuickItem *marked = nullptr;
    findItem(page, QStringLiteral("tileTitle"), [&marked](QQuickItem *item) {
        if (item->property("font").value<QFont>().bold())
            marked = item;
        return false;
    });
    QVERIFY(marked);
    QCOMPARE(marked->property("text").toString(), QStringLiteral("b"));
    testsupport::awaitTask(m_manager->stop());
}

void AudioLibraryPageTest::playerOpenedFromThePlayerTakesItsPlace()
{
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QTRY_COMPARE(state(page)->property("visibleTracks").toStringList().size(), 2);
    QMetaObject::invokeMethod(state(page), "openPlayer", Q_ARG(int, 2));
    QCOMPARE(navigator->property("depth").toInt(), 2);
    QMetaObject::invokeMethod(state(page), "openPlayer", Q_ARG(int, 0));
    QTRY_COMPARE(navigator->property("depth").toInt(), 3);

    // The player's library button: its library gives its place to the next player.
    QQuickItem *fromPlayer = openLibrary(true);
    QVERIFY(fromPlayer);
    QCOMPARE(navigator->property("depth").toInt(), 4);
    QTRY_COMPARE(state(fromPlayer)->property("visibleTracks").toStringList().size(), 2);
    QMetaObject::invokeMethod(state(fromPlayer), "openPlayer", Q_ARG(int, 1));
    QTRY_VERIFY(findItem(window()->contentItem(), QStringLiteral("audioPlayerScreen"),
                         [](QQuickItem *item) { return item->isVisible() && item->property("file").toString().endsWith(QStringLiteral("b.mp3")); }));
    QCOMPARE(navigator->property("depth").toInt(), 4);
    testsupport::awaitTask(m_manager->stop());
}

void AudioLibraryPageTest::sidePanelOpensThePlaybackInProgress()
{
    QCOMPARE(library::NowPlayingSidePanelState::fmt(3723000), QStringLiteral("1:02:03"));
    QCOMPARE(library::NowPlayingSidePanelState::fmt(307999), QStringLiteral("5:07"));
    QCOMPARE(library::NowPlayingSidePanelState::fmt(0), QStringLiteral("0:00"));
    // A queue of five files outside the library's folders, the third one playing at 1:20.
    QStringList queue;
    const QString dir = m_root + QStringLiteral("/queue");
    QDir().mkpath(dir);
    for (int i = 1; i <= 5; ++i) {
        queue.append(dir + QStringLiteral("/q%1.mp3").arg(i));
        QVERIFY(testsupport::makeTone(queue.last(), 100, 300 + 50 * i));
    }
    testsupport::awaitTask(m_manager->runner().playPlaylist(queue, 2));
    QVERIFY(testsupport::awaitTask(m_manager->seek(80000)).ok());
    window()->resize(1300, 700);
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QQuickItem *panel = findItem(page, QStringLiteral("nowPlayingSidePanel"));
    QTRY_VERIFY(panel->isVisible());
    QTRY_COMPARE(findItem(panel, QStringLiteral("sidePanelTitle"))->property("text").toString(), QStringLiteral("q3"));
    QTRY_COMPARE(findItem(panel, QStringLiteral("sidePanelElapsed"))->property("text").toString().left(3), QStringLiteral("1:2"));
    QCOMPARE(findItem(panel, QStringLiteral("sidePanelTotal"))->property("text").toString(), QStringLiteral("1:40"));
    testsupport::click(window(), findItem(panel, QStringLiteral("openPlayerButton")));
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    QTRY_COMPARE(navigator->property("depth").toInt(), 3);
    QQuickItem *player = navigator->property("currentItem").value<QQuickItem *>();
    QCOMPARE(player->objectName(), QStringLiteral("audioPlayerScreen"));
    QTRY_VERIFY(!navigator->property("busy").toBool());
    QCOMPARE(m_manager->playQueue().currentIndex(), 2);
    QCOMPARE(m_manager->playQueue().files(), queue);
    QVERIFY(m_manager->playing());
    QVERIFY(m_manager->position() >= 80000);
    testsupport::awaitTask(m_manager->stop());
}

void AudioLibraryPageTest::playlistScreenListsLocalFilesFirst()
{
    const audio::AudioPlaylist links = m_library->library.getOrCreateFromLinksPlaylist();
    m_library->library.addPathToPlaylist(links.id, m_b);
    m_library->library.addToPlaylist(links.id, LibraryTrack::youtube(QStringLiteral("vid")));
    m_library->library.addPathToPlaylist(links.id, m_root + QStringLiteral("/gone.mp3"));
    m_library->library.addPathToPlaylist(links.id, m_c);
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QTRY_COMPARE(state(page)->property("visibleTracks").toStringList().size(), 2);
    QMetaObject::invokeMethod(state(page), "openPlaylist", Q_ARG(QString, links.id));
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    QQuickItem *detail = nullptr;
    QTRY_VERIFY((detail = navigator->property("currentItem").value<QQuickItem *>())
                && detail->objectName() == QLatin1String("playlistDetailPage"));
    QTRY_COMPARE(texts(detail, QStringLiteral("tileTitle")),
                 (QStringList{QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("YouTube audio")}));
    QCOMPARE(texts(detail, QStringLiteral("downloadedBadge")).size(), 2);
    QCOMPARE(findItem(detail, QStringLiteral("playlistTitle"))->property("text").toString(), QStringLiteral("From Links"));
    // A change of language names it again while it is shown.
    i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("de"));
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    QTRY_COMPARE(findItem(detail, QStringLiteral("playlistTitle"))->property("text").toString(), QStringLiteral("Aus Links"));
    i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en"));
    QTRY_COMPARE(findItem(detail, QStringLiteral("playlistTitle"))->property("text").toString(), QStringLiteral("From Links"));
    // A rename shows at once and leaves it the playlist links go to, badges and all.
    m_library->library.renamePlaylist(links.id, QStringLiteral("Renamed"));
    QTRY_COMPARE(findItem(detail, QStringLiteral("playlistTitle"))->property("text").toString(), QStringLiteral("Renamed"));
    QCOMPARE(texts(detail, QStringLiteral("downloadedBadge")).size(), 2);
    m_library->library.deletePlaylist(links.id);
    QTRY_COMPARE(texts(detail, QStringLiteral("tileTitle")).size(), 3);
}

void AudioLibraryPageTest::emptySourceShowsRecentQueries()
{
    library::OnlineSearchHistory::push(*m_prefs, QStringLiteral("abba"));
    library::OnlineSearchHistory::push(*m_prefs, QStringLiteral("queen"));
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    // The device has no media library here: its list is empty.
    testsupport::click(window(), findItem(page, QStringLiteral("sourcePill1")));
    QTRY_COMPARE(state(page)->property("source").toInt(), 1);
    QCOMPARE(state(page)->property("recentQueries").toStringList().size(), 2);
    QTRY_COMPARE(texts(page, QStringLiteral("recentQueryChip")), (QStringList{QStringLiteral("queen"), QStringLiteral("abba")}));
    QVERIFY(findItem(page, QStringLiteral("tracksEmpty"))->isVisible());
    QMetaObject::invokeMethod(state(page), "removeRecentQueryFromHome", Q_ARG(QString, QStringLiteral("QUEEN")));
    QTRY_COMPARE(texts(page, QStringLiteral("recentQueryChip")), QStringList{QStringLiteral("abba")});
    // A click right after the pill's is now and then taken as part of a double click: click until
    // the row goes (once gone, a click lands on the empty panel and changes nothing).
    QQuickItem *clear = findItem(page, QStringLiteral("clearQueries"));
    QTRY_VERIFY((testsupport::click(window(), clear), !findItem(page, QStringLiteral("recentQueriesRow"))->isVisible()));
    QCOMPARE(library::OnlineSearchHistory::read(*m_prefs), QStringList());
}

// The bottom navigation's search opens the search sheet; offline it filters the page's files,
// and a tapped match closes the sheet and plays in the player.
void AudioLibraryPageTest::searchSheetPlaysAnOfflineMatch()
{
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QTRY_COMPARE(texts(page, QStringLiteral("tileTitle")).size(), 2);
    testsupport::click(window(), findItem(page, QStringLiteral("navItem3")));
    QQuickItem *field = nullptr;
    QTRY_VERIFY((field = findItem(window()->contentItem(), QStringLiteral("librarySearchField"))) && field->isVisible());
    auto *sheet = page->findChild<QObject *>(QStringLiteral("librarySearchSheet"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
    testsupport::click(window(), findItem(window()->contentItem(), QStringLiteral("scopeOffline")));
    auto *search = sheet->property("searchState").value<QObject *>();
    QVERIFY(search);
    QTRY_COMPARE(search->property("mode").toInt(), 0);
    QVERIFY(QMetaObject::invokeMethod(search, "edit", Q_ARG(QString, QStringLiteral("B.MP3"))));
    QCOMPARE(search->property("offlineMatches").toStringList(), QStringList{m_b});
    QQuickItem *matches = findItem(window()->contentItem(), QStringLiteral("offlineMatches"));
    QTRY_VERIFY(matches->isVisible());
    QQuickItem *tile = findItem(matches, QStringLiteral("tileTitle"));
    QTRY_VERIFY(tile && tile->width() > 0);
    testsupport::click(window(), tile);
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    QTRY_COMPARE(navigator->property("currentItem").value<QObject *>()->objectName(), QStringLiteral("audioPlayerScreen"));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QTRY_COMPARE(m_manager->playQueue().currentFile().value_or(QString()), m_b);
}

// A search hit's playlist choice opens the picker on the library page: the chosen playlist gets
// the hit, and the picker closes.
void AudioLibraryPageTest::searchHitPlaylistPickerAddsAndCloses()
{
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    library::LibraryService &service = m_library->library;
    const QString mix = service.createPlaylist(QStringLiteral("Picker mix")).id;
    const auto removeMix = qScopeGuard([&] { service.deletePlaylist(mix); });
    auto *lib = qobject_cast<library::AudioLibraryPageState *>(state(page));
    QVERIFY(lib);
    const LibraryTrack hit = LibraryTrack::youtube(QStringLiteral("pick1"), QStringLiteral("Song"), QStringLiteral("Band"));
    lib->showSearchTrackPlaylistPicker(hit);
    auto *sheet = page->findChild<QObject *>(QStringLiteral("searchTrackPlaylistSheet"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = findItem(window()->contentItem(), QStringLiteral("playlistRowName"),
                                [](QQuickItem *item) { return item->property("text").toString() == QStringLiteral("Picker mix"); }))
                && row->isVisible());
    testsupport::click(window(), row);
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QCOMPARE(service.playlistFor(mix)->tracks.size(), 1);
    QCOMPARE(service.playlistFor(mix)->tracks.at(0).id(), hit.id());
}

// The Playlists tab's "add from link": a direct link to a file served on loopback is recognised,
// previewed and, with nothing playing, added to "From Links" and played in the now-playing player.
void AudioLibraryPageTest::linkFromThePlaylistsTabIsAddedAndPlays()
{
    testsupport::awaitTask(m_manager->stop());
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    QFile tone(m_b);
    QVERIFY(tone.open(QIODevice::ReadOnly));
    server.serve("/tune.mp3", testsupport::ScriptedResponse::ok(tone.readAll(), "audio/mpeg"));
    const QString link = server.url("/tune.mp3").toString();

    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    state(page)->setProperty("tabIndex", 2);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = findItem(page, QStringLiteral("addFromLinkRow"))) && row->isVisible() && row->width() > 0);
    testsupport::click(window(), row);
    auto *sheet = page->findChild<QObject *>(QStringLiteral("addUrlSheet"));
    QTRY_VERIFY(sheet->property("opened").toBool());
    QQuickItem *field = findItem(window()->contentItem(), QStringLiteral("addUrlField"));
    QCOMPARE(findItem(window()->contentItem(), QStringLiteral("addUrlKindText"))->property("text").toString(),
             QStringLiteral("Supported: direct audio links (.mp3, .m4a) and YouTube."));
    QQuickItem *preview = findItem(window()->contentItem(), QStringLiteral("addUrlPreview"));
    QVERIFY(!preview->property("enabled").toBool());
    field->setProperty("text", link);
    QTRY_COMPARE(findItem(window()->contentItem(), QStringLiteral("addUrlKindText"))->property("text").toString(),
                 QStringLiteral("Audio link detected. Click Preview to continue."));
    QVERIFY(preview->property("enabled").toBool());
    testsupport::click(window(), preview);
    QQuickItem *title = nullptr;
    QTRY_VERIFY((title = findItem(window()->contentItem(), QStringLiteral("addUrlTrackTitle"))) && title->isVisible());
    QCOMPARE(title->property("text").toString(), QStringLiteral("tune"));
    testsupport::click(window(), findItem(window()->contentItem(), QStringLiteral("addUrlAddAndPlay")));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    const LibraryTrack track = LibraryTrack::directUrl(link);
    QCOMPARE(m_library->library.getOrCreateFromLinksPlaylist().tracks.last().id(), track.id());
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    QTRY_COMPARE(navigator->property("currentItem").value<QObject *>()->objectName(), QStringLiteral("audioPlayerScreen"));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->playing(), 15000);
    QCOMPARE(m_manager->playQueue().currentTrack().value_or(LibraryTrack()).id(), track.id());
    QVERIFY(server.requestCount("/tune.mp3") >= 1);
    QCOMPARE(state(page)->property("tabIndex").toInt(), 2);
    testsupport::awaitTask(m_manager->stop());
    m_library->library.deletePlaylist(m_library->library.getOrCreateFromLinksPlaylist().id);
}

// A link the sheet cannot add, typed and sent with Return in a window of a small laptop's height:
// the sheet says so and still stands whole in the window, with what it takes and its Preview
// button in reach, so the user can mend the link and go on.
void AudioLibraryPageTest::plainLinkIsAnsweredInASheetThatFitsTheWindow()
{
    QVERIFY(resized(QSize(1280, 730)));
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    state(page)->setProperty("tabIndex", 2);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = findItem(page, QStringLiteral("addFromLinkRow"))) && row->isVisible() && row->width() > 0);
    testsupport::click(window(), row);
    QObject *sheet = page->findChild<QObject *>(QStringLiteral("addUrlSheet"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
    QQuickItem *field = findItem(window()->contentItem(), QStringLiteral("addUrlField"));
    QTRY_VERIFY(field->hasActiveFocus());
    for (const QChar c : QStringLiteral("http://127.0.0.1:9/file.bin"))
        QTest::keyClick(window(), c.toLatin1());
    QCOMPARE(field->property("text").toString(), QStringLiteral("http://127.0.0.1:9/file.bin"));
    QTest::keyClick(window(), Qt::Key_Return);
    QQuickItem *error = nullptr;
    QTRY_VERIFY((error = findItem(window()->contentItem(), QStringLiteral("addUrlError"))) && error->isVisible());
    QCOMPARE(error->property("text").toString(), QStringLiteral("This link is not a supported audio source."));
    // Every part the user needs lies inside the window, once the sheet has settled.
    const QRectF inWindow(QPointF(0, 0), window()->contentItem()->size());
    const auto shownWhole = [&](const QString &name) {
        QQuickItem *item = findItem(window()->contentItem(), name);
        if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
            return false;
        return inWindow.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
    };
    QTRY_VERIFY(shownWhole(QStringLiteral("addUrlError")));
    QTRY_VERIFY(shownWhole(QStringLiteral("addUrlKindText")));
    QTRY_VERIFY(shownWhole(QStringLiteral("addUrlPreview")));
    QCOMPARE(findItem(window()->contentItem(), QStringLiteral("addUrlKindText"))->property("text").toString(),
             QStringLiteral("Supported: direct audio links (.mp3, .m4a) and YouTube."));
    // Mending the link clears the answer, and Preview takes it.
    field->setProperty("text", QStringLiteral("http://127.0.0.1:9/file.mp3"));
    QTRY_VERIFY(!error->isVisible());
    QQuickItem *preview = findItem(window()->contentItem(), QStringLiteral("addUrlPreview"));
    QTRY_VERIFY(preview->property("enabled").toBool());
    QVERIFY(shownWhole(QStringLiteral("addUrlPreview")));
    QMetaObject::invokeMethod(sheet, "close");
    QTRY_VERIFY(!sheet->property("visible").toBool());
}

// Three entries the sheet appended to a "From Links" of two: with nothing playing the page plays
// the playlist from the first of the three and says how many were added.
void AudioLibraryPageTest::playlistEntriesPlayFromTheFirstAdded()
{
    testsupport::awaitTask(m_manager->stop());
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    QFile tone(m_b);
    QVERIFY(tone.open(QIODevice::ReadOnly));
    const QByteArray bytes = tone.readAll();
    QList<LibraryTrack> all;
    for (int i = 1; i <= 5; ++i) {
        const QByteArray path = "/t" + QByteArray::number(i) + ".mp3";
        server.serve(path, testsupport::ScriptedResponse::ok(bytes, "audio/mpeg"));
        all.append(LibraryTrack::directUrl(server.url(path).toString(), QStringLiteral("T%1").arg(i)));
    }
    library::LibraryService &service = m_library->library;
    const QString links = service.getOrCreateFromLinksPlaylist().id;
    const auto removeLinks = qScopeGuard([&] { service.deletePlaylist(links); });
    QVariantList added;
    for (int i = 0; i < all.size(); ++i) {
        service.addToPlaylist(links, all.at(i));
        if (i >= 2)
            added.append(all.at(i).toJson().toVariantMap());
    }
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QVERIFY(QMetaObject::invokeMethod(state(page), "onTracksAdded", Q_ARG(QVariantList, added)));
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    QTRY_COMPARE(navigator->property("currentItem").value<QObject *>()->objectName(), QStringLiteral("audioPlayerScreen"));
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->playQueue().currentTrack().value_or(LibraryTrack()).id(), all.at(2).id(), 15000);
    QCOMPARE(m_manager->playQueue().currentIndex(), 2);
    QTRY_COMPARE(platform::MessageBarHost::instance().text(), QStringLiteral("3 tracks added — downloading in background"));
    QCOMPARE(state(page)->property("tabIndex").toInt(), 2);
    testsupport::awaitTask(m_manager->stop());
}

void AudioLibraryPageTest::fillFeed()
{
    m_web->serve("/cover1.png", testsupport::ScriptedResponse::ok(testsupport::solidPng(QColor(Qt::red).rgb(), 8), "image/png"));
    const QList<std::array<QString, 3>> songs{{QStringLiteral("Tune One"), QStringLiteral("Band"), m_web->url("/cover1.png").toString()},
                                              {QStringLiteral("Solo"), QString(), QString()}};
    m_web->serve("/rss/api/v1/us/itunes-music/top-songs/20/explicit.json", chartOf(songs));
    m_web->serve("/rss/api/v1/us/itunes-music/top-songs/12/explicit.json", chartOf(songs));
    testsupport::awaitTask(m_recommendationsService->refreshFromHistory({}, true));
    QCOMPARE(m_recommendationsService->feed().size(), 2);
}

QQuickItem *AudioLibraryPageTest::openSearchSheet(QQuickItem *page)
{
    testsupport::click(window(), findItem(page, QStringLiteral("navItem3")));
    auto *sheet = page->findChild<QObject *>(QStringLiteral("librarySearchSheet"));
    if (!QTest::qWaitFor([sheet] { return sheet->property("opened").toBool(); }, 5000))
        return nullptr;
    QQuickItem *idle = findItem(window()->contentItem(), QStringLiteral("onlineIdleView"));
    return idle;
}

// While something plays, a link or a playlist's entries are added and queued without playing; the
// bar's "Play now" starts "From Links" from the added track, or from the first of the entries.
void AudioLibraryPageTest::busyLinkBarsPlayNow()
{
    testsupport::awaitTask(m_manager->runner().playPlaylist({m_b}, 0));
    QTRY_VERIFY(m_manager->playing());
    library::LibraryService &service = m_library->library;
    const QString links = service.getOrCreateFromLinksPlaylist().id;
    const auto removeLinks = qScopeGuard([&] { service.deletePlaylist(links); });
    QList<LibraryTrack> tracks;
    for (int i = 1; i <= 4; ++i)
        tracks.append(LibraryTrack::youtube(QStringLiteral("busy%1").arg(i), QStringLiteral("Busy %1").arg(i), QStringLiteral("Band")));
    service.addToPlaylist(links, tracks.at(0));
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    const int depth = navigator->property("depth").toInt();
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();

    // The sheet has put the link into "From Links" and hands it over.
    service.addToPlaylist(links, tracks.at(1));
    QVERIFY(QMetaObject::invokeMethod(state(page), "onTrackAdded", Q_ARG(QVariantMap, tracks.at(1).toJson().toVariantMap())));
    QTRY_COMPARE(bars.text(), QStringLiteral("\"Busy 2\" added to From Links"));
    QCOMPARE(bars.actionLabel(), QStringLiteral("Play now"));
    QCOMPARE(state(page)->property("tabIndex").toInt(), 2);
    QCOMPARE(navigator->property("depth").toInt(), depth);
    QCOMPARE(m_manager->playQueue().currentFile().value_or(QString()), m_b);
    const auto current = [this] { return m_manager->playQueue().currentTrack().value_or(LibraryTrack()).id(); };
    bars.triggerAction();
    QTRY_COMPARE(navigator->property("currentItem").value<QObject *>()->objectName(), QStringLiteral("audioPlayerScreen"));
    // The first track the engine takes up is the one asked for (a later one would come by itself).
    QTRY_VERIFY_WITH_TIMEOUT(current().startsWith(QLatin1String("yt:busy")), 15000);
    QCOMPARE(current(), tracks.at(1).id());
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->playing(), 15000);

    // Two entries of a playlist link appended behind them.
    service.addToPlaylist(links, tracks.at(2));
    service.addToPlaylist(links, tracks.at(3));
    QVariantList added{tracks.at(2).toJson().toVariantMap(), tracks.at(3).toJson().toVariantMap()};
    QVERIFY(QMetaObject::invokeMethod(state(page), "onTracksAdded", Q_ARG(QVariantList, added)));
    QTRY_COMPARE(bars.text(), QStringLiteral("2 tracks added to From Links — downloading in background"));
    QCOMPARE(m_manager->playQueue().currentTrack().value_or(LibraryTrack()).id(), tracks.at(1).id());
    bars.triggerAction();
    QTRY_VERIFY_WITH_TIMEOUT(current() != tracks.at(1).id(), 15000);
    QCOMPARE(current(), tracks.at(2).id());
    QCOMPARE(m_manager->playQueue().currentIndex(), 2);
    testsupport::awaitTask(m_manager->stop());
}

// The home feed's "Made for you" shelf from the loopback chart: a card per song with its picture
// or the placeholder; a tap searches the seed, plays the first hit in the now-playing player,
// keeps the seed as a recent query and rebuilds the feed from it.
void AudioLibraryPageTest::forYouShelfPlaysItsSeed()
{
    // Tall enough for the shelves above the fold.
    QVERIFY(resized(QSize(900, 1000)));
    testsupport::awaitTask(m_manager->stop());
    library::OnlineSearchHistory::clear(*m_prefs);
    fillFeed();
    m_hits.insert(QStringLiteral("Band Tune One"), {musicHit(QStringLiteral("seed1"), QStringLiteral("Tune One")),
                                                    musicHit(QStringLiteral("seed2"), QStringLiteral("Other"))});
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    // The page's opening refreshes the feed from the chart, which sets the songs in the chart's
    // order and makes the cards anew; a tap before that ends would reach a card that is gone.
    QTRY_VERIFY(!m_recommendationsService->refreshing());
    QQuickItem *shelf = findItem(page, QStringLiteral("homeForYouFeed"));
    QTRY_VERIFY(shelf->isVisible());
    QTRY_COMPARE(texts(shelf, QStringLiteral("forYouTitle")).size(), 2);
    QStringList titles = texts(shelf, QStringLiteral("forYouTitle"));
    titles.sort();
    QCOMPARE(titles, (QStringList{QStringLiteral("Solo"), QStringLiteral("Tune One")}));
    QVERIFY(!findItem(page, QStringLiteral("forYouLoading"))->isVisible());
    QCOMPARE(findItem(shelf, QStringLiteral("forYouShelf"))->height(), 188.0);
    // The picture of the first song from the fake; the second has none.
    QStringList loaded;
    QTRY_VERIFY((loaded.clear(), findItem(shelf, QStringLiteral("forYouArtwork"), [&loaded](QQuickItem *item) {
                     if (item->property("status").toInt() == 1)
                         loaded.append(item->property("source").toString());
                     return false;
                 }),
                 loaded.size() == 1));
    QCOMPARE(loaded, QStringList{m_web->url("/cover1.png").toString()});

    m_web->clearRequests();
    m_searched.clear();
    QQuickItem *card = itemWithText(shelf, QStringLiteral("forYouTitle"), QStringLiteral("Tune One"));
    QVERIFY(card);
    testsupport::click(window(), card);
    QTRY_COMPARE(m_searched, QStringList{QStringLiteral("Band Tune One")});
    QObject *navigator = findItem(window()->contentItem(), QStringLiteral("navigator"));
    QTRY_COMPARE(navigator->property("currentItem").value<QObject *>()->objectName(), QStringLiteral("audioPlayerScreen"));
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->playQueue().currentTrack().value_or(LibraryTrack()).id(), QStringLiteral("yt:seed1"), 15000);
    QCOMPARE(library::OnlineSearchHistory::read(*m_prefs), QStringList{QStringLiteral("Band Tune One")});
    QCOMPARE(state(page)->property("recentQueries").toStringList(), QStringList{QStringLiteral("Band Tune One")});
    QTRY_VERIFY(termsAsked(*m_web, "/recs/search").contains(QStringLiteral("Band Tune One")));
    testsupport::awaitTask(m_manager->stop());
    library::OnlineSearchHistory::clear(*m_prefs);
}

// The search sheet's idle view: the for-you row, the recent searches as pills and the hint. A
// pill's cross removes its query; a song the search finds nothing for opens the sheet again on it,
// one with hits plays.
void AudioLibraryPageTest::searchSheetForYouRowAndIdleView()
{
    // Tall enough for the shelves above the fold.
    QVERIFY(resized(QSize(900, 1000)));
    testsupport::awaitTask(m_manager->stop());
    library::OnlineSearchHistory::clear(*m_prefs);
    library::OnlineSearchHistory::push(*m_prefs, QStringLiteral("abba"));
    library::OnlineSearchHistory::push(*m_prefs, QStringLiteral("queen"));
    fillFeed();
    m_hits.insert(QStringLiteral("Band Tune One"), {musicHit(QStringLiteral("seed1"), QStringLiteral("Tune One"))});
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QQuickItem *idle = openSearchSheet(page);
    QVERIFY(idle);
    QTRY_VERIFY(idle->isVisible());
    QQuickItem *row = findItem(idle, QStringLiteral("searchForYouFeed"));
    QVERIFY(row->isVisible());
    QTRY_COMPARE(texts(row, QStringLiteral("forYouTitle")).size(), 2);
    QCOMPARE(texts(idle, QStringLiteral("recentSearchChipText")), (QStringList{QStringLiteral("queen"), QStringLiteral("abba")}));
    QCOMPARE(findItem(idle, QStringLiteral("onlineSearchEmptyMessage"))->property("text").toString(),
             QStringLiteral("Search YouTube for a song, artist, or album."));
    QCOMPARE(findItem(idle, QStringLiteral("onlineSearchEmptyHint"))->property("text").toString(),
             QStringLiteral("Results are biased to music and official audio."));
    QQuickItem *queen = itemWithText(idle, QStringLiteral("recentSearchChipText"), QStringLiteral("queen"));
    testsupport::click(window(), findItem(queen->parentItem(), QStringLiteral("recentSearchChipRemove")));
    QTRY_COMPARE(texts(idle, QStringLiteral("recentSearchChipText")), QStringList{QStringLiteral("abba")});
    QCOMPARE(library::OnlineSearchHistory::read(*m_prefs), QStringList{QStringLiteral("abba")});

    // "Solo" finds nothing: the sheet closes, then opens again searching it.
    auto *sheet = page->findChild<QObject *>(QStringLiteral("librarySearchSheet"));
    auto *search = sheet->property("searchState").value<QObject *>();
    m_searched.clear();
    testsupport::click(window(), itemWithText(row, QStringLiteral("forYouTitle"), QStringLiteral("Solo")));
    QTRY_COMPARE(m_searched, (QStringList{QStringLiteral("Solo"), QStringLiteral("Solo")}));
    QTRY_VERIFY(sheet->property("opened").toBool());
    QCOMPARE(search->property("text").toString(), QStringLiteral("Solo"));
    QCOMPARE(findItem(window()->contentItem(), QStringLiteral("librarySearchField"))->property("text").toString(), QStringLiteral("Solo"));
    QVERIFY(QMetaObject::invokeMethod(sheet, "close"));
    QTRY_VERIFY(!sheet->property("visible").toBool());

    // A song with hits: the sheet is gone and the first hit plays.
    idle = openSearchSheet(page);
    QVERIFY(idle);
    row = findItem(idle, QStringLiteral("searchForYouFeed"));
    QTRY_VERIFY(row->isVisible());
    testsupport::click(window(), itemWithText(row, QStringLiteral("forYouTitle"), QStringLiteral("Tune One")));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->playQueue().currentTrack().value_or(LibraryTrack()).id(), QStringLiteral("yt:seed1"), 15000);
    QCOMPARE(library::OnlineSearchHistory::read(*m_prefs).value(0), QStringLiteral("Band Tune One"));
    testsupport::awaitTask(m_manager->stop());
    library::OnlineSearchHistory::clear(*m_prefs);
}

// Pulling the home feed down reloads and has the for-you feed rebuilt from the recent queries at
// once, though its last rebuild is recent; the indicator goes when both are done.
void AudioLibraryPageTest::pullToRefreshRebuildsTheFeed()
{
    library::OnlineSearchHistory::clear(*m_prefs);
    library::OnlineSearchHistory::push(*m_prefs, QStringLiteral("abba"));
    fillFeed();
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QQuickItem *feed = findItem(page, QStringLiteral("homeFeed"));
    QTRY_COMPARE(texts(feed, QStringLiteral("tileTitle")).size(), 2);
    QTRY_VERIFY(!state(page)->property("refreshing").toBool());
    // Opening asked for nothing new: the feed was rebuilt moments ago.
    QTest::qWait(0); // one turn of the event loop: what opening posted goes out before the log is cleared
    m_web->clearRequests();
    QSignalSpy refreshing(state(page), SIGNAL(refreshingChanged()));
    const QPoint start = feed->mapToScene(QPointF(feed->width() / 2, 40)).toPoint();
    QTest::mousePress(window(), Qt::LeftButton, {}, start);
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(window(), start + QPoint(0, step * 12), 16);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, start + QPoint(0, 240), 16);
    QTRY_COMPARE(refreshing.size(), 2);
    QVERIFY(!state(page)->property("refreshing").toBool());
    QCOMPARE(termsAsked(*m_web, "/recs/search"), QStringList{QStringLiteral("abba")});
    QCOMPARE(m_web->requestCount("/rss/api/v1/us/itunes-music/top-songs/12/explicit.json"), 1);
    library::OnlineSearchHistory::clear(*m_prefs);
}

// A search's hits as rows: the title, the author with the length (h:mm:ss from an hour), the
// thumbnail or the placeholder. Hits rebuild the for-you feed from the queries at once; a row's
// play button closes the sheet and plays that hit.
void AudioLibraryPageTest::onlineHitRows()
{
    // Tall enough for the shelves above the fold.
    QVERIFY(resized(QSize(900, 1000)));
    testsupport::awaitTask(m_manager->stop());
    library::OnlineSearchHistory::clear(*m_prefs);
    m_web->serve("/thumb.png", testsupport::ScriptedResponse::ok(testsupport::solidPng(QColor(Qt::yellow).rgb(), 8), "image/png"));
    audio::YouTubeMusicSearchResult longOne = musicHit(QStringLiteral("long1"), QStringLiteral("Long One"));
    longOne.durationMs = 3723000;
    longOne.thumbnailUrl = m_web->url("/thumb.png").toString();
    audio::YouTubeMusicSearchResult plain = musicHit(QStringLiteral("plain1"), QStringLiteral("Plain"));
    plain.durationMs.reset();
    m_hits.insert(QStringLiteral("abba"), {longOne, plain});
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QVERIFY(openSearchSheet(page));
    auto *sheet = page->findChild<QObject *>(QStringLiteral("librarySearchSheet"));
    auto *search = sheet->property("searchState").value<QObject *>();
    m_web->clearRequests();
    QVERIFY(QMetaObject::invokeMethod(search, "edit", Q_ARG(QString, QStringLiteral("abba"))));
    QQuickItem *results = findItem(window()->contentItem(), QStringLiteral("onlineResults"));
    QTRY_VERIFY(results->isVisible());
    QTRY_COMPARE(texts(results, QStringLiteral("hitSubtitle")), (QStringList{QStringLiteral("Band · 1:02:03"), QStringLiteral("Band")}));
    QCOMPARE(texts(results, QStringLiteral("hitTitle")), (QStringList{QStringLiteral("Long One"), QStringLiteral("Plain")}));
    QTRY_VERIFY(findItem(results, QStringLiteral("hitThumbnail"), [](QQuickItem *item) { return item->property("status").toInt() == 1; }));
    QCOMPARE(texts(results, QStringLiteral("hitThumbnailPlaceholder")).size(), 1);
    QTRY_VERIFY(termsAsked(*m_web, "/recs/search").contains(QStringLiteral("abba")));
    QQuickItem *second = findItem(results, QStringLiteral("onlineHit1"));
    QVERIFY(second);
    testsupport::click(window(), findItem(second, QStringLiteral("hitPlay")));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->playQueue().currentTrack().value_or(LibraryTrack()).id(), QStringLiteral("yt:plain1"), 15000);
    testsupport::awaitTask(m_manager->stop());
    library::OnlineSearchHistory::clear(*m_prefs);
}

// Pictures: a recent play of a local file and a favourite file get the catalogue's art for their
// artist and title (the files carry none); a video-site favourite without title shows its site's
// icon.
void AudioLibraryPageTest::tilesAndCardsShowTheirArtwork()
{
    // Tall enough for the shelves above the fold.
    QVERIFY(resized(QSize(900, 1000)));
    const QString dir = m_root + QStringLiteral("/elsewhere");
    QDir().mkpath(dir);
    const QString tune = dir + QStringLiteral("/Band - Tune.mp3");
    QVERIFY(testsupport::makeTone(tune, 2));
    // The catalogue is asked by the tags alone.
    QVERIFY(testsupport::writeTags(tune, {QStringLiteral("Tune"), QStringLiteral("Band"), std::nullopt, QByteArray()}));
    m_web->serve("/tunecover.png", testsupport::ScriptedResponse::ok(testsupport::solidPng(QColor(Qt::blue).rgb(), 8), "image/png"));
    m_web->serve("/itunes/search",
                 testsupport::ScriptedResponse::ok(json({{QStringLiteral("results"),
                                                          QJsonArray{QJsonObject{{QStringLiteral("trackName"), QStringLiteral("Tune")},
                                                                                 {QStringLiteral("artistName"), QStringLiteral("Band")},
                                                                                 {QStringLiteral("collectionName"), QStringLiteral("Tune")},
                                                                                 {QStringLiteral("artworkUrl100"), m_web->url("/tunecover.png").toString()}}}}}),
                                                   "application/json"));
    // Held by the lookup, which tiles keep past this test.
    const auto iconsAsked = std::make_shared<QStringList>();
    // The tiles this engine makes from here on ask this lookup.
    library::attachViews(*m_engine, views([iconsAsked](QString url) -> QCoro::Task<std::optional<QByteArray>> {
        iconsAsked->append(url);
        co_return testsupport::solidPng(QColor(Qt::green).rgb(), 8);
    }));
    const auto noIcons = qScopeGuard([this] { library::attachViews(*m_engine, views(noIcon)); });
    library::LibraryService &service = m_library->library;
    const LibraryTrack untitled = LibraryTrack::youtube(QStringLiteral("noart"));
    service.toggleFavouritePath(tune);
    service.toggleFavourite(untitled);
    const auto unfavour = qScopeGuard([&] {
        service.toggleFavouritePath(tune);
        service.toggleFavourite(untitled);
    });
    // The engine's item of a local library track.
    audio::MediaItem played;
    played.id = QStringLiteral("local:") + tune;
    played.title = QStringLiteral("Tune");
    played.artist = QStringLiteral("Band");
    played.extras = {{QStringLiteral("path"), tune}};
    m_library->history.handleMediaItem(played);

    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QQuickItem *shelf = findItem(page, QStringLiteral("recentShelf"));
    QTRY_VERIFY(shelf->isVisible());
    const auto pictureShown = [](QQuickItem *item) { return item->property("status").toInt() == 1; };
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = itemWithText(shelf, QStringLiteral("recentTitle"), QStringLiteral("Tune"))));
    QTRY_VERIFY(findItem(card->parentItem(), QStringLiteral("recentArtwork"), pictureShown));
    // Covers decode off the UI thread, whatever their size.
    QVERIFY(findItem(card->parentItem(), QStringLiteral("recentArtwork"))->property("asynchronous").toBool());

    state(page)->setProperty("tabIndex", 1);
    QQuickItem *favourites = findItem(page, QStringLiteral("favouritesList"));
    QTRY_VERIFY(favourites->isVisible());
    // The file's title and artist come from its tags once read.
    QQuickItem *title = nullptr;
    QTRY_VERIFY((title = itemWithText(favourites, QStringLiteral("tileTitle"), QStringLiteral("Tune"))));
    QQuickItem *tile = title->parentItem()->parentItem();
    QTRY_VERIFY(findItem(tile, QStringLiteral("tileArtwork"), pictureShown));
    QVERIFY(findItem(tile, QStringLiteral("tileArtwork"))->property("asynchronous").toBool());
    QCOMPARE(texts(tile, QStringLiteral("tileSubtitle")), QStringList{QStringLiteral("Band")});
    QTRY_VERIFY(findItem(favourites, QStringLiteral("tileSiteIcon"), [](QQuickItem *item) { return item->isVisible(); }));
    // The catalogue's art and the site's icon come through the picture provider, never in an address.
    const QString cardSource = findItem(card->parentItem(), QStringLiteral("recentArtwork"))->property("source").toUrl().toString();
    const QString tileSource = findItem(tile, QStringLiteral("tileArtwork"))->property("source").toUrl().toString();
    const QString iconSource = findItem(favourites, QStringLiteral("tileSiteIcon"), [](QQuickItem *item) { return item->isVisible(); })
                                   ->property("source")
                                   .toUrl()
                                   .toString();
    for (const QString &source : {cardSource, tileSource, iconSource})
        QVERIFY2(source.startsWith(QStringLiteral("image://picture/")), qPrintable(source.left(64)));
    // The untitled video-site track asks for the site's home; a direct link would ask for its own.
    QVERIFY(iconsAsked->contains(QString::fromLatin1(library::TrackArtworkState::kVideoSiteHome)));
    QVERIFY(m_web->requestCount("/tunecover.png") >= 1);
}

// The catalogue's answer is outside input: a picture claiming enormous edges, a decompression bomb,
// a cut-off picture, a page sent as a picture or a vector picture naming a local file reaches the
// tile only as the small copy the artwork service keeps (decoded within the limits off the UI
// thread) or not at all; the tile shows it at its own size or shows nothing, and the page goes on.
void AudioLibraryPageTest::hostileCatalogueArtHoldsNoTile_data()
{
    const auto encoded = [](const QImage &image, const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    QImage large(3000, 2000, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    QImage bomb(5000, 5000, QImage::Format_Grayscale8);
    bomb.fill(0);
    QByteArray claiming = testsupport::solidPng(QColor(Qt::red).rgb(), 4);
    qToBigEndian(quint32(40000), claiming.data() + 16);
    qToBigEndian(quint32(40000), claiming.data() + 20);
    const QByteArray jpeg = encoded(large, "JPEG");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("shown");
    QTest::addRow("large picture, shown at the tile's size") << jpeg << true;
    QTest::addRow("header claiming 40000 px edges") << claiming << false;
    QTest::addRow("decompression bomb") << encoded(bomb, "PNG") << false;
    QTest::addRow("page sent as a picture") << QByteArray("<html><body>404</body></html>") << false;
    QTest::addRow("vector picture naming a local file")
        << QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="96" height="96">)"
                      R"(<image xlink:href="/etc/hosts" width="96" height="96"/></svg>)")
        << false;
    QTest::addRow("cut-off picture") << jpeg.left(jpeg.size() / 3) << true;
}

void AudioLibraryPageTest::hostileCatalogueArtHoldsNoTile()
{
    QFETCH(QByteArray, picture);
    QFETCH(bool, shown);
    QVERIFY(resized(QSize(900, 1000)));
    const QString dir = m_root + QStringLiteral("/hostile");
    QDir().mkpath(dir);
    const QString name = QStringLiteral("Hostile ") + QString::number(QTest::currentDataTag() ? qHash(QByteArray(QTest::currentDataTag())) : 0);
    const QString song = dir + QStringLiteral("/Painter - ") + name + QStringLiteral(".mp3");
    QVERIFY(testsupport::makeTone(song, 1));
    // The catalogue is asked by a file's tags only.
    QVERIFY(testsupport::writeTags(song, {name, QStringLiteral("Painter"), std::nullopt, QByteArray()}));
    const QByteArray path = "/hostile/" + QByteArray::number(qHash(name)) + ".png";
    m_web->serve(path, testsupport::ScriptedResponse::ok(picture, "image/png"));
    m_web->serve("/itunes/search",
                 testsupport::ScriptedResponse::ok(json({{QStringLiteral("results"),
                                                          QJsonArray{QJsonObject{{QStringLiteral("trackName"), name},
                                                                                 {QStringLiteral("artistName"), QStringLiteral("Painter")},
                                                                                 {QStringLiteral("collectionName"), name},
                                                                                 {QStringLiteral("artworkUrl100"), m_web->url(path).toString()}}}}}),
                                                   "application/json"));
    const auto noSearch = qScopeGuard([this] {
        m_web->serve("/itunes/search", testsupport::ScriptedResponse::ok(json({{QStringLiteral("results"), QJsonArray()}}), "application/json"));
    });
    library::LibraryService &service = m_library->library;
    service.toggleFavouritePath(song);
    const auto unfavour = qScopeGuard([&] { service.toggleFavouritePath(song); });

    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    state(page)->setProperty("tabIndex", 1);
    QQuickItem *favourites = findItem(page, QStringLiteral("favouritesList"));
    QTRY_VERIFY(favourites->isVisible());
    QQuickItem *title = nullptr;
    QTRY_VERIFY((title = itemWithText(favourites, QStringLiteral("tileTitle"), name)));
    QQuickItem *tile = title->parentItem()->parentItem();
    QQuickItem *art = findItem(tile, QStringLiteral("tileArtwork"));
    QVERIFY(art);
    if (!shown) {
        // An answer that does not decode is dropped where it enters: the miss is remembered on
        // disk and the tile holds nothing.
        const auto seed = audio::AudioArtworkService::normalizeSeed(QStringLiteral("Painter"), name);
        QVERIFY(seed);
        const QFileInfo miss(
            m_catalogue->cacheFileFor(audio::AudioArtworkService::cacheKey(seed->title, seed->artist)));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(miss.absoluteFilePath()).exists(), 20000);
        QCOMPARE(QFileInfo(miss.absoluteFilePath()).size(), 0);
        QVERIFY(m_web->requestCount(path) >= 1);
        QCOMPARE(art->property("source").toUrl(), QUrl());
        return;
    }
    // The catalogue was asked and its answer given to the tile as a provider's address.
    QTRY_VERIFY_WITH_TIMEOUT(art->property("source").toUrl().toString().startsWith(QStringLiteral("image://picture/")), 20000);
    QVERIFY(m_web->requestCount(path) >= 1);
    // Ready (1) at the tile's size: never loading for good, never the whole picture.
    QTRY_VERIFY_WITH_TIMEOUT(art->property("status").toInt() == 1 || art->property("status").toInt() == 3, 20000);
    QCOMPARE(art->property("status").toInt(), 1);
    QCOMPARE(art->property("implicitWidth").toInt(), 96);
}

void AudioLibraryPageTest::localArtworkIsAskedByTheTagsOnly_data()
{
    QTest::addColumn<bool>("recentCard");
    QTest::addColumn<QString>("titleTag");
    QTest::addColumn<QString>("artistTag");
    QTest::addColumn<bool>("asked");
    for (const bool card : {false, true}) {
        const char *where = card ? "recent card" : "file tile";
        QTest::addRow("%s, no tags", where) << card << QString() << QString() << false;
        QTest::addRow("%s, an artist tag only", where) << card << QString() << QStringLiteral("Nova Reyes") << false;
        QTest::addRow("%s, a title tag only", where) << card << QStringLiteral("Paper Boats") << QString() << true;
        QTest::addRow("%s, both tags", where) << card << QStringLiteral("Paper Boats") << QStringLiteral("Nova Reyes") << true;
    }
}

// A local file named "Band - Tune" without a cover, on a file tile and on a recent card (whose
// record holds the name the player showed): the catalogue hears the tags and never the name.
void AudioLibraryPageTest::localArtworkIsAskedByTheTagsOnly()
{
    QFETCH(bool, recentCard);
    QFETCH(QString, titleTag);
    QFETCH(QString, artistTag);
    QFETCH(bool, asked);
    // Each row its own words: the service remembers what it was asked.
    static int row = 0;
    const QString mark = QStringLiteral(" %1").arg(++row);
    if (!titleTag.isEmpty())
        titleTag += mark;
    const QString dir = m_root + QStringLiteral("/untagged/") + QString::fromLatin1(QTest::currentDataTag()).replace(u',', u'_');
    QVERIFY(QDir().mkpath(dir));
    const QString tune = dir + QStringLiteral("/Band - Tune.mp3");
    QVERIFY(testsupport::makeTone(tune, 1));
    testsupport::TestTags tags;
    if (!titleTag.isEmpty())
        tags.title = titleTag;
    if (!artistTag.isEmpty())
        tags.artist = artistTag;
    QVERIFY(testsupport::writeTags(tune, tags));
    // A tagged file after it: once its lookup is seen, the first one's would have been too.
    const QString later = dir + QStringLiteral("/later.mp3");
    QVERIFY(testsupport::makeTone(later, 1));
    QVERIFY(testsupport::writeTags(later, {QStringLiteral("Harbour Lights") + mark, QStringLiteral("Ida Fenn"), std::nullopt, QByteArray()}));
    // Both read ahead, so that the states' own reads answer at once and in order.
    testsupport::awaitTask(m_tags.read(tune));
    testsupport::awaitTask(m_tags.read(later));
    m_web->clearRequests();

    const auto show = [this, recentCard](const QString &path) {
        auto state = std::make_unique<library::TrackArtworkState>(views(noIcon));
        state->setRecentCard(recentCard);
        if (recentCard) {
            audio::LibraryTrack track = audio::LibraryTrack::local(path);
            track.title = QStringLiteral("Tune");
            track.artist = QStringLiteral("Band");
            state->setTrack(track.toJson().toVariantMap());
        } else {
            state->setFile(path);
        }
        state->componentComplete();
        return state;
    };
    const auto first = show(tune);
    QVERIFY(recentCard || first->metadataRead());
    const auto second = show(later);
    const auto terms = [this] { return termsAsked(*m_web, "/itunes/search").join(u'\n'); };
    QTRY_VERIFY_WITH_TIMEOUT(terms().contains(QStringLiteral("Harbour Lights") + mark), 15000);
    const QString sent = terms();
    QVERIFY2(!sent.contains(QStringLiteral("Band")) && !sent.contains(QStringLiteral("Tune")), qPrintable(sent));
    QCOMPARE(sent.contains(QStringLiteral("Paper Boats") + mark), asked);
    QVERIFY2(artistTag.isEmpty() || !asked || sent.contains(artistTag), qPrintable(sent));
}

// A favourite file with its own large cover: its tile shows the tag reader's small cover, asked by
// the track's key from the track art provider, never the picture's bytes in an address.
void AudioLibraryPageTest::ownCoversComeThroughTheTrackArtProvider()
{
    QVERIFY(resized(QSize(900, 1000)));
    const QString dir = m_root + QStringLiteral("/covered");
    QDir().mkpath(dir);
    const QString song = dir + QStringLiteral("/Covered.mp3");
    QVERIFY(testsupport::makeTone(song, 2));
    QImage big(1600, 1200, QImage::Format_RGB32);
    big.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(big.save(&buffer, "JPEG", 95));
    QVERIFY(testsupport::writeTags(song, testsupport::TestTags{QStringLiteral("Covered"), QStringLiteral("Painter"), std::nullopt, jpeg}));
    library::LibraryService &service = m_library->library;
    service.toggleFavouritePath(song);
    const auto unfavour = qScopeGuard([&] { service.toggleFavouritePath(song); });

    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    state(page)->setProperty("tabIndex", 1);
    QQuickItem *favourites = findItem(page, QStringLiteral("favouritesList"));
    QTRY_VERIFY(favourites->isVisible());
    QQuickItem *title = nullptr;
    QTRY_VERIFY((title = itemWithText(favourites, QStringLiteral("tileTitle"), QStringLiteral("Covered"))));
    QQuickItem *tile = title->parentItem()->parentItem();
    QQuickItem *art = nullptr;
    QTRY_VERIFY((art = findItem(tile, QStringLiteral("tileArtwork"), [](QQuickItem *item) { return item->property("status").toInt() == 1; })));
    const QString source = art->property("source").toUrl().toString();
    QVERIFY2(source.startsWith(QStringLiteral("image://trackart/")), qPrintable(source.left(64)));
    QVERIFY(!source.contains(QStringLiteral("data:")));
    // The key names no path.
    QVERIFY(!source.contains(QStringLiteral("Covered")));
    QCOMPARE(library::TrackArtProvider::pathFor(source.mid(int(qstrlen("image://trackart/")))), std::optional<QString>(song));
    // The tile asks for its own size, and the picture arrives in it.
    QCOMPARE(art->property("implicitWidth").toInt(), 96);
}

// The provider answers a file a view was given a source for with its small cover; a key it never
// made (a path, a digest of a file nobody showed, a traversal) answers nothing and reads nothing.
void AudioLibraryPageTest::trackArtProviderAnswersKnownTracksOnly_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("picture");
    QTest::addRow("a known track") << QString() << true;
    // The song itself, named by its path rather than by the key a view was given.
    QTest::addRow("the song's path") << QStringLiteral("path") << false;
    QTest::addRow("the song's encoded path") << QStringLiteral("encoded") << false;
    QTest::addRow("a system file") << QStringLiteral("/etc/passwd") << false;
    QTest::addRow("a traversal") << QStringLiteral("../../covered/Known.mp3") << false;
    QTest::addRow("an unknown digest") << QString(64, QLatin1Char('0')) << false;
    QTest::addRow("empty") << QStringLiteral("") << false;
}

void AudioLibraryPageTest::trackArtProviderAnswersKnownTracksOnly()
{
    QFETCH(QString, key);
    QFETCH(bool, picture);
    const QString dir = m_root + QStringLiteral("/covered");
    QDir().mkpath(dir);
    const QString song = dir + QStringLiteral("/Known.mp3");
    if (!QFile::exists(song)) {
        QVERIFY(testsupport::makeTone(song, 1));
        QImage big(1400, 1400, QImage::Format_RGB32);
        big.fill(Qt::green);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(big.save(&buffer, "JPEG", 95));
        QVERIFY(testsupport::writeTags(song, testsupport::TestTags{QStringLiteral("Known"), std::nullopt, std::nullopt, jpeg}));
    }
    if (picture)
        key = library::TrackArtProvider::sourceFor(song).mid(int(qstrlen("image://trackart/")));
    else if (key == QLatin1String("path"))
        key = song;
    else if (key == QLatin1String("encoded"))
        key = QString::fromLatin1(QUrl::toPercentEncoding(song));
    library::TrackArtProvider provider(m_tags);
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(key, QSize()));
    QSignalSpy done(response.get(), &QQuickImageResponse::finished);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 15000);
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    const QImage image = factory ? factory->image() : QImage();
    QCOMPARE(!image.isNull(), picture);
    if (!picture) {
        QVERIFY(!response->errorString().isEmpty());
        return;
    }
    QCOMPARE(qMax(image.width(), image.height()), audio::AudioMetadataService::kCoverEdge);
    QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 2)).green() > 200, true);
}

void AudioLibraryPageTest::backArrowLeadsAndPointsTheReadingWay_data()
{
    QTest::addColumn<bool>("rightToLeft");
    QTest::addRow("left to right") << false;
    QTest::addRow("right to left") << true;
}

// The screen's back arrow sits on the leading side and points back along the reading direction:
// left in a left-to-right language, right in a right-to-left one (read from the drawn window).
void AudioLibraryPageTest::backArrowLeadsAndPointsTheReadingWay()
{
    QFETCH(bool, rightToLeft);
    m_window->setProperty("rightToLeft", rightToLeft);
    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QQuickItem *back = findItem(page, QStringLiteral("libraryBack"));
    QQuickItem *title = findItem(page, QStringLiteral("libraryTitle"));
    QVERIFY(back && title);
    QCOMPARE(back->mapToScene(QPointF(0, 0)).x() > title->mapToScene(QPointF(0, 0)).x(), rightToLeft);
    const QImage shot = window()->grabWindow();
    QCOMPARE(testsupport::arrowPointing(shot, testsupport::shotRect(back, shot)),
             rightToLeft ? testsupport::Pointing::Right : testsupport::Pointing::Left);
}

// A start over 20,000 stored favourites: the screen opens and turns while they are read on a
// worker, a file hearted meanwhile is shown at once, and when the read ends the screen shows all
// of them and the heart, and the preferences keep every one.
void AudioLibraryPageTest::storedLibraryReadOnAWorkerShowsWhenRead()
{
    QJsonArray favourites;
    for (int i = 0; i < 20000; ++i) {
        LibraryTrack track = LibraryTrack::youtube(QStringLiteral("s%1").arg(i));
        track.title = QStringLiteral("Stored %1").arg(i);
        favourites.append(track.toJson());
    }
    const QString stored = QString::fromUtf8(QJsonDocument(favourites).toJson(QJsonDocument::Compact));
    m_prefs->setInt(library::LibraryService::kSchemaVersionKey, library::LibraryService::kSchemaVersion);
    m_prefs->setString(library::LibraryService::kFavouritesKey, stored);
    const auto restore = qScopeGuard([this] {
        m_prefs->remove(library::LibraryService::kFavouritesKey);
        m_library->library.reload();
    });
    library::LibraryService &service = m_library->library;
    testsupport::HeldReads held;
    service.reload();
    QTRY_VERIFY(held.started() >= 1);
    QVERIFY(held.thread() != QThread::currentThread());
    QVERIFY(service.isLoading());

    QQuickItem *page = openLibrary(false);
    QVERIFY(page);
    QObject *lib = state(page);
    testsupport::click(window(), findItem(page, QStringLiteral("navItem1")));
    QTRY_COMPARE(lib->property("tabIndex").toInt(), 1);
    QTRY_VERIFY(findItem(page, QStringLiteral("favouritesEmpty"))->isVisible());
    QVERIFY(QMetaObject::invokeMethod(lib, "toggleFavouritePath", Q_ARG(QString, m_c)));
    QTRY_VERIFY(!findItem(page, QStringLiteral("favouritesEmpty"))->isVisible());
    QCOMPARE(lib->property("favourites").toList().size(), 1);
    QVERIFY(service.isLoading());
    QCOMPARE(m_prefs->getString(library::LibraryService::kFavouritesKey), stored);

    held.release();
    QTRY_COMPARE(lib->property("favourites").toList().size(), 20001);
    QTRY_VERIFY(texts(page, QStringLiteral("tileTitle")).contains(QStringLiteral("Stored 0")));
    // The save is written by a worker, once the stored library and the change are one list.
    const auto saved = [this] {
        return library::readStoredLibrary(m_prefs->getString(library::LibraryService::kFavouritesKey).value_or(QString()), {}).favourites;
    };
    QTRY_COMPARE(saved().size(), 20001);
    QCOMPARE(saved().last().ref, m_c);
}

QTEST_MAIN(AudioLibraryPageTest)
#include "audiolibrarypagetest.moc"
