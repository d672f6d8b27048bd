/*
 * Runs the video screens in one real window, with real clips made by ffmpeg, and checks them
 * through what a user would see: pixels, texts and visibility. The set-up builds the services
 * once, writes two clips, a picture and a song with staggered ages, attaches everything to one QML
 * engine and mounts a small root. A test then pushes a page through the navigator, waits for its
 * transition, and acts by mouse or keyboard or on the page's state object. After each test the
 * navigator is popped back to the downloads page, but the files, the preferences and the recording
 * fakes are shared, so the order of the tests matters.
 */
#include "audio/audiomanager.h"
#include "downloadsui/downloadsviews.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadspagestate.h"
#include "i18n/applocale.h"
#include "library/audioplayerscreenstate.h"
#include "platform/fakemediaplayer.h"
#include "platform/httpclient.h"
#include "platform/lifecycle.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/pingate.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "platform/videoplayer.h"
#include "platform/appnavigator.h"
#include "platform/messagebarhost.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "storage/screens.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/mpvplayers.h"
#include "support/quietviews.h"
#include "support/quickitems.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "uikit/themecolorservice.h"
#include "video/install.h"
#include "video/mediapreviewscreenstate.h"
#include "video/subtitlehubpagestate.h"
#include "video/subtitleservice.h"
#include "video/onlinevideopagestate.h"
#include "video/videoviews.h"
#include "video/videoplaybacksettings.h"
#include "support/queueservices.h"
#include "support/downloadsrouting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>


using namespace corvane;

namespace {

using testsupport::click;
using testsupport::findItem;
using testsupport::findText;

// Accepts null, so the result of a search can be passed straight in. It also serves as the filter
// of a search, where it passes over items that are hidden or have no width yet.
bool visibleOnScreen(QQuickItem *item) { return item && item->isVisible() && item->width() > 0; }

// The colour the window shows at the middle of the upper third of an item (clear of the controls).
QColor colourIn(QQuickWindow *window, QQuickItem *item)
{
    // An item of 320 by 180 is read at (160, 60) in its own coordinates, then mapped to the
    // window. Each call grabs a new frame, so a caller that polls sees the picture change.
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 3)).toPoint();
    return window->grabWindow().pixelColor(at);
}

// Thresholds, not exact values: encoding and decoding the clip shift a pure red a little. The low
// limits on the other two channels keep white and black from passing.
bool isRed(const QColor &c) { return c.red() > 180 && c.green() < 70 && c.blue() < 70; }
bool isBlue(const QColor &c) { return c.blue() > 180 && c.red() < 70 && c.green() < 70; }

// The root the program mounts, reduced to its navigator.
const char kRoot[] = R"(
import QtQuick
import QtQuick.Controls
import Corvane.Platform
import Corvane.Downloadsui
ApplicationWindow {
    width: 900; height: 700; visible: true
    property alias navigator: navigator
    function popPage() { navigator.pop() }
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
        initialItem: DownloadsPage { objectName: "downloadsPage" }
    }
}
)";

} // namespace

// Video end to end on the real libmpv back-end drawn through OpenGL: the viewer plays clips in
// turn, shows a missing file's error and plays after Retry, and answers the mouse (double taps,
// the long press, scrubbing, the volume drag, the speed dialog, the lock); the gallery and the
// locked folder open it; the downloads screen plays a finished video inline and hands one it
// cannot play to the system only when asked.
class VideoOpenersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void viewsLoad_data();
    void viewsLoad();
    void viewerPlaysClipsInTurn();
    void missingFileShowsTheErrorAndRetryPlays();
    void gesturesSpeedAndLockByMouse();
    void galleryTileOpensTheViewerWithoutAudio();
    void lockedFolderPreviewOpensTheCopyAlone();
    void downloadsPlaysAFinishedVideoInline();
    void downloadsOffersTheSystemForAVideoItCannotPlay();
    void subtitlesButtonOpensTheHubAndATypedFileLoads();
    void hubShowsARemoteLanguageAsText();
    void playFromUrlPlaysADirectMp4();
    void backgroundPlayParksTheVideoAndShowsTheAudioPage();

private:
    // Null until the set-up has created the root, and content() dereferences it unchecked, so
    // neither is of use before that.
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    QQuickItem *content() const { return window()->contentItem(); }
    QString clip(const QString &folder, const QString &name, const QString &colour, qint64 ageSeconds);
    // The viewer on top of the navigator, once its push has landed.
    video::MediaPreviewScreenState *viewerState();

    QString m_red;
    QString m_blue;
    QString m_picture;
    QString m_song;
    // Members are destroyed in reverse order, and the services below take references or pointers
    // to earlier ones, so a service has to stand after the ones it is built on. The storage, for
    // example, needs the paths and the preferences.
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeSecureStore> m_secrets;
    std::unique_ptr<storage::StorageService> m_storage;
    std::unique_ptr<downloads::StorageFileSaver> m_saver;
    std::unique_ptr<platform::PinGate> m_gate;
    std::unique_ptr<storage::PrivateVaultStore> m_vault;
    std::unique_ptr<platform::FakeNotifier> m_notifier;
    std::unique_ptr<downloads::BackgroundDownloadService> m_notices;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<downloads::CentralDownloadManager> m_queue;
    std::unique_ptr<platform::FakeLauncher> m_launcher;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;
    // What the online page's download action asked the engine's table to open.
    QStringList m_downloadOpened;
    // The picture-in-picture the viewers ask, with no host serving it.
    video::PipController m_pip;
    // The playback options and subtitle style the viewers read, as the program hands them.
    video::VideoPlaybackSettings m_playback;
    video::SubtitleStyleService m_subtitleStyle;
};

// Makes a three-second clip of a single colour, so that one sampled pixel is enough to tell which
// clip is showing. Returns its path, or an empty string when ffmpeg fails; the set-up checks for
// that before it goes on.
QString VideoOpenersTest::clip(const QString &folder, const QString &name, const QString &colour, qint64 ageSeconds)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    if (!testsupport::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("color=c=%1:s=320x180:r=25:d=3").arg(colour), QStringLiteral("-c:v"),
                                 QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2"), path}))
        return {};
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    // The age is set after ffmpeg has finished, because writing the file would set the time anew.
    // The gallery's order rests on these times.
    f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    return path;
}

void VideoOpenersTest::initTestCase()
{
    // Fixed to English because the tests compare captions word for word, among them the error
    // texts and the subtitle hub's language line.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("videoopeners")));
    platform::Paths::setInstance(m_paths.get());
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    // The viewer keeps its app bar in a landscape window.
    m_prefs->setBool(QStringLiteral("video_auto_rotate"), false);
    m_secrets = std::make_unique<platform::FakeSecureStore>();
    m_storage = std::make_unique<storage::StorageService>(*m_paths, *m_prefs);
    m_saver = std::make_unique<downloads::StorageFileSaver>(*m_storage);
    m_gate = std::make_unique<platform::PinGate>(*m_prefs, *m_secrets);
    // Files move into the locked folder only once a PIN exists.
    testsupport::awaitTask(m_gate->setUp(QStringLiteral("2468")));
    m_vault = std::make_unique<storage::PrivateVaultStore>(*m_paths, *m_prefs, *m_secrets, *m_gate, *m_storage);
    m_notifier = std::make_unique<platform::FakeNotifier>();
    m_notices = std::make_unique<downloads::BackgroundDownloadService>(*m_notifier);
    m_http = std::make_unique<platform::HttpClient>();
    downloads::CentralDownloadManager::Services s = corvane::testsupport::queueServices();
    s.saver = *m_saver;
    s.storage = *m_storage;
    s.http = m_http.get();
    s.notices = m_notices.get();
    s.tempDir = m_paths->tempRoot().valueOr({});
    m_queue = std::make_unique<downloads::CentralDownloadManager>(s);
    m_launcher = std::make_unique<platform::FakeLauncher>();
    video::install();
    testsupport::awaitTask(m_playback.load());

    // Newest first in the gallery: the red clip, a picture, a song, the blue clip.
    m_red = clip(m_paths->videosDir(), QStringLiteral("red.mp4"), QStringLiteral("red"), 10);
    m_blue = clip(m_paths->videosDir(), QStringLiteral("blue.mp4"), QStringLiteral("blue"), 40);
    QVERIFY(!m_red.isEmpty() && !m_blue.isEmpty());
    QDir().mkpath(m_paths->imagesDir());
    m_picture = m_paths->imagesDir() + QStringLiteral("/green.png");
    QFile png(m_picture);
    QVERIFY(png.open(QIODevice::WriteOnly));
    png.write(testsupport::solidPng(qRgb(0, 200, 0)));
    png.close();
    // Opened a second time only to set the time: the writing is over by now and cannot move it
    // again. At 20 seconds the picture falls between the red clip at 10 and the song at 30, with
    // the blue clip last at 40.
    png.open(QIODevice::ReadWrite);
    png.setFileTime(QDateTime::currentDateTime().addSecs(-20), QFileDevice::FileModificationTime);
    png.close();
    QDir().mkpath(m_paths->audioDir());
    m_song = m_paths->audioDir() + QStringLiteral("/song.mp3");
    QVERIFY(testsupport::makeTone(m_song, 1));
    QFile song(m_song);
    song.open(QIODevice::ReadWrite);
    song.setFileTime(QDateTime::currentDateTime().addSecs(-30), QFileDevice::FileModificationTime);
    song.close();
    // The four files and their ages are in place before the storage starts, so no test depends on
    // a later change in the folders being noticed.
    testsupport::awaitTask(m_storage->initialize());

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // All the tables are attached before the root is created, because creating it also creates the
    // downloads page, whose views look to this engine for their services.
    testsupport::attachQuietViews(*m_engine, *m_storage);
    testsupport::attachQuietDesktop(*m_engine, {.launcher = m_launcher.get(), .players = &testsupport::mpvPlayers()});
    downloadsui::attachDownloadsViews(*m_engine, {.queue = *m_queue, .router = testsupport::quietRouter()});
    storage::attachStores(*m_engine, {.storage = *m_storage, .vault = *m_vault});
    // Both download actions only note the address, each under its own prefix. The test can
    // therefore tell which of the two was asked, and no browser is started.
    video::attachViews(*m_engine, {.openInBrowser = [this](const QString &url) { m_downloadOpened << QStringLiteral("browser ") + url; },
                                   .openQuickDownload = [this](const QString &url) { m_downloadOpened << QStringLiteral("quick ") + url; },
                                   .pip = m_pip,
                                   .playback = m_playback,
                                   .subtitleStyle = m_subtitleStyle});
    QQmlComponent component(m_engine.get());
    // The address is only the base for resolving names in this text. Errors in the text show up as
    // a null object from create(), and the check below then prints the component's own message.
    component.setData(kRoot, QUrl(QStringLiteral("qrc:/root.qml")));
    m_window.reset(component.create());
    QVERIFY2(m_window, qPrintable(component.errorString()));
    // Grabbed pixels and mouse events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void VideoOpenersTest::cleanupTestCase()
{
    // The window and the engine go first, by hand. The picture-in-picture, playback and subtitle
    // style members are declared after them and would otherwise be destroyed while the views still
    // refer to them.
    m_window.reset();
    m_engine.reset();
    // The global pointer is cleared here because the object it points to dies with the test class.
    platform::Paths::setInstance(nullptr);
}

// A binding or a handler of the viewer's views that reads a name its state does not have shows
// only as a warning while the screen goes on: here it fails the test.
void VideoOpenersTest::init()
{
    // Qt Test drops these patterns at the end of each test function, so they are set before every
    // test and not once in the set-up. The address in the pattern limits it to the video module's
    // views.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("qrc:/Corvane/Video/.*(is not defined|Cannot read property|Unable to assign|is not a function)")));
}

void VideoOpenersTest::cleanup()
{
    // Back to the downloads page.
    QQuickItem *navigator = findItem(content(), QStringLiteral("navigator"));
    // Pops one page at a time until only the downloads page is left. Waiting before and after each
    // pop keeps a running transition from overlapping the next pop or the next test, when items of
    // two pages are in the scene together.
    while (navigator->property("depth").toInt() > 1) {
        QTRY_VERIFY(!navigator->property("busy").toBool());
        QMetaObject::invokeMethod(m_window.get(), "popPage");
        QTRY_VERIFY(!navigator->property("busy").toBool());
    }
}

void VideoOpenersTest::viewsLoad_data()
{
    QTest::addColumn<QString>("view");
    for (const char *name : {"MediaPreviewScreen", "VideoPage", "VideoControls", "PlayerGestureLayer", "SubtitleOverlay",
                             "InlineVideoPlayer", "SubtitleHubPage", "SubtitleStyleSheet", "OnlineVideoPage", "BackgroundAudioPage",
                             "ParkedTimeline"})
        QTest::addRow("%s", name) << QString::fromLatin1(name);
}

void VideoOpenersTest::viewsLoad()
{
    QFETCH(QString, view);
    // Being ready means the view's source and the types it uses compile. No object is created, so
    // bindings are not run here; the other tests do that for the views they open.
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Corvane/Video/qml/%1.qml").arg(view)));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
}

// Uses plain waits and returns null on a time-out, because the checking macros leave a function
// with an empty return and cannot be used where a value is due. Callers check the pointer before
// they use it.
video::MediaPreviewScreenState *VideoOpenersTest::viewerState()
{
    QQuickItem *screen = nullptr;
    if (!QTest::qWaitFor([&] { return (screen = findItem(content(), QStringLiteral("mediaPreviewScreen"))) != nullptr; }))
        return nullptr;
    // The screen exists as soon as the push begins, but it may still be moving. Clicks aimed at
    // its items are reliable only once the transition is over.
    if (!QTest::qWaitFor([&] { return !findItem(content(), QStringLiteral("navigator"))->property("busy").toBool(); }))
        return nullptr;
    return qvariant_cast<video::MediaPreviewScreenState *>(screen->property("viewer"));
}

void VideoOpenersTest::viewerPlaysClipsInTurn()
{
    QVERIFY(platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer,
                                                         {{QStringLiteral("file"), m_red},
                                                          {QStringLiteral("files"), QStringList{m_red, m_blue}},
                                                          {QStringLiteral("initialIndex"), 0}}));
    video::MediaPreviewScreenState *viewer = viewerState();
    QVERIFY(viewer);
    QCOMPARE(viewer->pages()->title(), QStringLiteral("1 / 2"));
    // Several pages of the viewer may hold a surface at once, so the right one is found by the
    // player it draws and not by its name alone.
    const auto pageSurface = [&](int index) {
        return findItem(content(), QStringLiteral("videoSurface"),
                        [&](QQuickItem *s) { return s->property("player").value<QObject *>() == viewer->playerAt(index); });
    };
    QQuickItem *surface = nullptr;
    // The player is tested first because the search compares pointers: with no player yet, a
    // surface that has none either would match as null equal to null. The assignment is repeated
    // on every poll, so the surface is always the current one.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->playerAt(0) && (surface = pageSurface(0)) && visibleOnScreen(surface), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(isRed(colourIn(window(), surface)), 15000);
    QQuickItem *duration = findItem(content(), QStringLiteral("timelineDuration"), [](QQuickItem *i) { return i->isVisible(); });
    QVERIFY(duration);
    QTRY_COMPARE(duration->property("text").toString(), QStringLiteral("00:03"));
    // The end, 600 ms, then the blue clip.
    QTRY_COMPARE_WITH_TIMEOUT(viewer->currentIndex(), 1, 15000);
    // What the user reads follows the page: the app bar's title and the dots.
    QTRY_COMPARE(findItem(content(), QStringLiteral("viewerTitle"))->property("text").toString(), QStringLiteral("2 / 2"));
    QCOMPARE(findItem(content(), QStringLiteral("swipeDots"))->property("current").toInt(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->playerAt(1) && (surface = pageSurface(1)) && visibleOnScreen(surface), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(isBlue(colourIn(window(), surface)), 15000);
    // The clip that was left must not go on playing behind the new page.
    QVERIFY(!viewer->playerAt(0)->playing());
    // The viewer listens to the picture-in-picture of its engine's table.
    m_pip.deliverHostCall(QStringLiteral("pipModeChanged"), true);
    // The host's message is delivered by hand, first for entering and then for leaving, so the
    // viewer is back in its normal state when the test ends.
    QVERIFY(viewer->window()->inPip());
    m_pip.deliverHostCall(QStringLiteral("pipModeChanged"), false);
    QVERIFY(!viewer->window()->inPip());
}

void VideoOpenersTest::missingFileShowsTheErrorAndRetryPlays()
{
    // Outside the product's folders, so the gallery does not list it.
    const QString copy = testsupport::makeScratchDir(QStringLiteral("videoopeners-later")) + QStringLiteral("/later.mp4");
    // The file must be absent when the viewer opens it; one left over would play at once and no
    // error would show.
    QFile::remove(copy);
    QVERIFY(platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer, {{QStringLiteral("file"), copy}}));
    video::MediaPreviewScreenState *viewer = viewerState();
    QVERIFY(viewer);
    QQuickItem *error = nullptr;
    QTRY_VERIFY((error = findItem(content(), QStringLiteral("videoErrorText"), [](QQuickItem *i) { return i->isVisible(); })));
    QCOMPARE(error->property("text").toString(), QStringLiteral("Error loading video"));
    // The file appears only after the error is on screen. Retry therefore has to open the path
    // again, as repeating the first result would fail once more.
    QVERIFY(QFile::copy(m_red, copy));
    click(window(), findItem(content(), QStringLiteral("retryButton"), [](QQuickItem *i) { return i->isVisible(); }));
    QQuickItem *surface = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((surface = findItem(content(), QStringLiteral("videoSurface"), visibleOnScreen)), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(isRed(colourIn(window(), surface)), 15000);
    QVERIFY(viewer->currentPlayer() && viewer->currentPlayer()->initialized());
}

void VideoOpenersTest::gesturesSpeedAndLockByMouse()
{
    // A minute of video outside the product's folders, alone in the viewer.
    const QString path = testsupport::makeScratchDir(QStringLiteral("videoopeners-long")) + QStringLiteral("/long.mp4");
    // Sixty seconds leave room for a jump of 30 and a scrub back. Five frames a second keep the
    // encoding short, and the flat colour needs no more.
    QVERIFY(testsupport::runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("color=c=red:s=320x180:r=5:d=60"), QStringLiteral("-c:v"),
                                    QStringLiteral("mpeg4"), path}));
    QVERIFY(platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer, {{QStringLiteral("file"), path}}));
    video::MediaPreviewScreenState *viewer = viewerState();
    QVERIFY(viewer);
    platform::VideoPlayer *player = nullptr;
    // The length is awaited as well as the playing, since the jumps below need a player that
    // already knows how long its clip is.
    QTRY_VERIFY_WITH_TIMEOUT((player = viewer->currentPlayer()) && player->playing() && player->durationMs() > 50000,
                             15000);
    QQuickItem *layer = findItem(content(), QStringLiteral("gestureLayer"), visibleOnScreen);
    QVERIFY(layer);
    // Turns fractions of the layer into a window point. On a layer 900 wide, 0.85 is x = 765,
    // inside the right third that begins at 600.
    const auto at = [&](double fx, double fy) {
        return layer->mapToScene(QPointF(layer->width() * fx, layer->height() * fy)).toPoint();
    };
    const auto hud = [&](const char *name) { return findItem(layer, QString::fromLatin1(name)); };

    // Three double taps on the right third: +30 s, and the player went there.
    for (int i = 0; i < 3; ++i)
        QTest::mouseDClick(window(), Qt::LeftButton, {}, at(0.85, 0.5));
    QTRY_VERIFY(hud("tapSeekHud")->isVisible());
    // Each double tap is worth 10 seconds and the text shows the sum, 3 * 10 = 30, not the last
    // jump alone.
    QCOMPARE(findItem(layer, QStringLiteral("tapSeekText"))->property("text").toString(), QStringLiteral("+30 s"));
    // One second of slack allows for a seek that lands a little short. The clip goes on playing,
    // so the position can only grow while this waits.
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs() >= 29000, 10000);

    // Held down: double speed while held, then back.
    QTest::mousePress(window(), Qt::LeftButton, {}, at(0.5, 0.45));
    // The button stays down while this polls, and that is what lets the long press be recognised.
    QTRY_VERIFY(hud("boostHud")->isVisible());
    QTRY_COMPARE(player->speed(), 2.0);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at(0.5, 0.45));
    QTRY_COMPARE(player->speed(), 1.0);
    QVERIFY(!hud("boostHud")->isVisible());

    // The middle third pauses.
    QTest::mouseDClick(window(), Qt::LeftButton, {}, at(0.5, 0.5));
    // Being paused matters for what follows too: the scrub check compares positions exactly, and a
    // playing clip would move by itself.
    QTRY_VERIFY(!player->playing());

    // A drag across that starts in the bottom strip scrubs nothing; one across the middle does.
    const auto drag = [&](QPoint from, QPoint by, const std::function<void()> &during) {
        // Moves in six equal parts, so a drag of 300 goes 50 pixels at a time, as a hand would,
        // instead of arriving in one leap. The callback runs before the release, because the
        // displays it looks for belong to a drag that is still going on.
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(window(), from + by * step / 6);
        during();
        QTest::mouseRelease(window(), Qt::LeftButton, {}, from + by);
    };
    // The strip is measured up from the window's bottom; the press lands on the layer itself, the
    // controls above it being hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->controls()->visible(), 10000);
    QQuickItem *bar = findItem(content(), QStringLiteral("videoControls"));
    QVERIFY(bar);
    // The controls fade, so being marked as hidden is not enough: until the opacity reaches 0 they
    // could still take the press meant for the layer.
    QTRY_COMPARE(bar->opacity(), 0.0);
    const double layerBottom = layer->mapToScene(QPointF(0, layer->height())).y();
    // Makes sure the press really falls in the strip, 132 pixels high. In a window of 700 it
    // begins at y = 568, so the layer's bottom less 4 has to lie below that.
    QVERIFY2(layerBottom - 4 > window()->height() - 132, qPrintable(QString::number(layerBottom)));
    const QPoint inBottomStrip(at(0.3, 0.5).x(), int(layerBottom) - 4);
    const qint64 before = player->positionMs();
    drag(inBottomStrip, QPoint(300, 0), [&] {
        // Nothing is expected to happen, so there is no condition to wait for. Pending events are
        // handled once, and then the display must still be hidden.
        QCoreApplication::processEvents();
        QVERIFY(!hud("seekHud")->isVisible());
    });
    QCOMPARE(player->positionMs(), before);
    drag(at(0.3, 0.5), QPoint(-300, 0), [&] {
        QTRY_VERIFY(hud("seekHud")->isVisible());
        // U+2212 is the typographic minus sign; an ASCII hyphen would not match.
        QVERIFY(findItem(layer, QStringLiteral("seekDelta"))->property("text").toString().startsWith(QChar(0x2212)));
    });
    // Awaited, as the player seeks in its own time after the release. The size of the jump is left
    // open and only has to exceed five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs() < before - 5000, 10000);

    // Down the screen: the level falls with the player's volume.
    const double volume = player->volume();
    drag(at(0.8, 0.4), QPoint(0, 150), [&] { QTRY_VERIFY(hud("levelHud")->isVisible()); });
    // Only the direction is checked, not how far a drag of 150 pixels takes the volume down.
    QVERIFY2(player->volume() < volume, qPrintable(QStringLiteral("%1 -> %2").arg(volume).arg(player->volume())));

    // The speed chip's dialog.
    viewer->controls()->show();
    // The chip can be pressed reliably once the controls have faded in fully.
    QTRY_COMPARE(bar->opacity(), 1.0);
    QQuickItem *chip = findItem(content(), QStringLiteral("speedChip"), visibleOnScreen);
    QVERIFY(chip);
    QCOMPARE(chip->property("text").toString(), QStringLiteral("1.0x"));
    click(window(), chip);
    QQuickItem *choice = nullptr;
    QTRY_VERIFY((choice = findText(content(), QStringLiteral("1.5x"))) != nullptr);
    click(window(), choice);
    // The controls and the player each keep a speed. Both are checked, since a choice that stopped
    // at the controls would change the chip and not the playback.
    QTRY_COMPARE(viewer->controls()->speed(), 1.5);
    QTRY_COMPARE(player->speed(), 1.5);
    QCOMPARE(chip->property("text").toString(), QStringLiteral("1.5x"));
    // The dialog has gone before the next press (its closing may still be drawn a moment).
    auto *screen = findItem(content(), QStringLiteral("navigator"))->property("currentItem").value<QObject *>();
    // The dialog is looked up among the page's objects because a popup is not an item itself, so a
    // search through the items would not return it.
    QObject *speedDialog = screen ? screen->findChild<QObject *>(QStringLiteral("speedDialog")) : nullptr;
    QVERIFY(speedDialog);
    QTRY_VERIFY(!speedDialog->property("visible").toBool());

    // Locked: a double tap does nothing; a second press on the lock opens it.
    click(window(), findItem(content(), QStringLiteral("lockButton"), visibleOnScreen));
    // Checked before the double tap; otherwise a press that missed the lock would go unnoticed and
    // the checks after it would mean nothing.
    QVERIFY(viewer->controls()->locked());
    const qint64 lockedAt = player->positionMs();
    QTest::mouseDClick(window(), Qt::LeftButton, {}, at(0.15, 0.5));
    QVERIFY(!hud("tapSeekHud")->isVisible());
    // Unlocked, a double tap on the left third would jump back. The clip has been paused since the
    // middle double tap, so an exact comparison holds.
    QCOMPARE(player->positionMs(), lockedAt);
    click(window(), findItem(content(), QStringLiteral("lockButton"), visibleOnScreen));
    QVERIFY(!viewer->controls()->locked());
}

void VideoOpenersTest::galleryTileOpensTheViewerWithoutAudio()
{
    platform::AppNavigator::instance().push(QUrl(QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml")));
    QQuickItem *grid = nullptr;
    QTRY_VERIFY((grid = findItem(content(), QStringLiteral("galleryGrid"))) != nullptr);
    // Two clips, the picture and the song. The count holds because tests run in the order they are
    // declared: the one that saves another video into the storage comes later, and the file of the
    // Retry test lies outside the listed folders.
    QTRY_COMPARE(grid->property("count").toInt(), 4);
    QTRY_VERIFY(!findItem(content(), QStringLiteral("navigator"))->property("busy").toBool());
    QQuickItem *tile = nullptr;
    QTRY_VERIFY((tile = findText(grid, QStringLiteral("blue.mp4"))) != nullptr);
    click(window(), tile);
    video::MediaPreviewScreenState *viewer = viewerState();
    QVERIFY(viewer);
    // The grid shows four files but the viewer gets three, without the song. The index is counted
    // in the shortened list, so the blue clip, fourth in the grid, opens as number 2.
    QCOMPARE(viewer->fileList(), (QStringList{m_red, m_picture, m_blue}));
    QCOMPARE(viewer->currentIndex(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->currentPlayer() && viewer->currentPlayer()->playing(), 15000);
    // An image tile too.
    QMetaObject::invokeMethod(m_window.get(), "popPage");
    // The gallery stays on the stack under the viewer, so the grid found earlier is still the one
    // in use once the viewer has gone.
    QTRY_VERIFY(!findItem(content(), QStringLiteral("mediaPreviewScreen")));
    QTRY_VERIFY(!findItem(content(), QStringLiteral("navigator"))->property("busy").toBool());
    QTRY_VERIFY((tile = findText(grid, QStringLiteral("green.png"))) != nullptr);
    click(window(), tile);
    viewer = viewerState();
    QVERIFY(viewer);
    QCOMPARE(viewer->currentIndex(), 1);
    QCOMPARE(viewer->pages()->currentKind(), QStringLiteral("image"));
    // Neither tile may hand its file to the system.
    QVERIFY(m_launcher->launched.isEmpty());
}

void VideoOpenersTest::lockedFolderPreviewOpensTheCopyAlone()
{
    platform::AppNavigator::instance().push(QUrl(QStringLiteral("qrc:/Corvane/Storage/qml/LockedFolderPage.qml")));
    QQuickItem *page = nullptr;
    QTRY_VERIFY((page = findItem(content(), QStringLiteral("pageHeader"))) != nullptr);
    QTRY_VERIFY(!findItem(content(), QStringLiteral("navigator"))->property("busy").toBool());
    QQuickItem *navigator = findItem(content(), QStringLiteral("navigator"));
    QObject *locked = navigator->property("currentItem").value<QObject *>();
    QVERIFY(locked);
    // The page's request is raised by hand, so no file has to be moved into the locked folder
    // first. The blue clip stands in for the unlocked copy.
    QVERIFY(QMetaObject::invokeMethod(locked, "previewRequested", Q_ARG(QString, m_blue)));
    video::MediaPreviewScreenState *viewer = viewerState();
    QVERIFY(viewer);
    QCOMPARE(viewer->fileList(), QStringList{m_blue});
    // With a single file there is nothing to count, so the title stays empty instead of reading as
    // one of one.
    QCOMPARE(viewer->pages()->title(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(viewer->currentPlayer() && viewer->currentPlayer()->playing(), 15000);
}

void VideoOpenersTest::downloadsPlaysAFinishedVideoInline()
{
    QQuickItem *list = findItem(content(), QStringLiteral("downloadsList1"));
    QVERIFY(list);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = findText(list, QStringLiteral("red.mp4"))) != nullptr);
    click(window(), row);
    QQuickItem *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = findItem(content(), QStringLiteral("inlinePlayerBox"))) && box->isVisible(), 15000);
    // Found afresh each time: the box's view is made again when its player or controls change.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // A null surface simply makes this attempt false, and the next poll searches again.
            QQuickItem *surface = findItem(box, QStringLiteral("videoSurface"), visibleOnScreen);
            return surface && isRed(colourIn(window(), surface));
        }(),
        15000);
    // 320×180 across the box's width: 16:9.
    QCOMPARE(box->height(), qMin(box->width() * 9 / 16, box->height()));
    // The overlay's times are written as the library's player writes the same time.
    auto *state = m_window->findChild<downloadsui::DownloadsPageState *>();
    QVERIFY(state && state->player()->videoController());
    QTRY_VERIFY(state->player()->videoController()->durationMs() > 0);
    QQuickItem *duration = findItem(box, QStringLiteral("inlineDuration"));
    QVERIFY(duration);
    // Both sides are read again on each poll. The expected text comes from the library's own
    // function, so the two screens cannot drift apart in how they write a time.
    QTRY_COMPARE(duration->property("text").toString(), library::AudioPlayerScreenState::formatTime(state->player()->videoController()->durationMs()));
    // Paused first, so that the position stands still while the text and the player are compared.
    state->player()->videoController()->pause();
    QQuickItem *position = findItem(box, QStringLiteral("inlinePosition"));
    QVERIFY(position);
    QTRY_COMPARE(position->property("text").toString(), library::AudioPlayerScreenState::formatTime(state->player()->videoController()->positionMs()));
    QVERIFY(m_launcher->launched.isEmpty());
    // A second tap collapses the entry and lets the player go.
    click(window(), row);
    QTRY_VERIFY(!box->isVisible());
    // Hiding the box is not enough: its surface has to be gone as well, or it would go on holding
    // the player.
    QVERIFY(!findItem(box, QStringLiteral("videoSurface")));
}

void VideoOpenersTest::downloadsOffersTheSystemForAVideoItCannotPlay()
{
    // Bytes that are no video at all, saved under a video's name.
    const QString source = testsupport::makeScratchDir(QStringLiteral("videoopeners-broken")) + QStringLiteral("/broken.mp4");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // Saved through the storage service, so that the file becomes an entry of the downloads list
    // like any finished download.
    const platform::Result<QString> saved = testsupport::awaitTask(m_storage->saveFile(source, QStringLiteral("broken.mp4")));
    QVERIFY(saved.ok());
    auto *state = m_window->findChild<downloadsui::DownloadsPageState *>();
    QVERIFY(state);
    // Set up before the click, because a message shown earlier than the spy would be lost.
    QSignalSpy messages(state, &downloadsui::DownloadsPageState::messageShown);
    QQuickItem *list = findItem(content(), QStringLiteral("downloadsList1"));
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = findText(list, QStringLiteral("broken.mp4"))) != nullptr);
    click(window(), row);
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 15000);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("Failed to open file: Opening with external app instead"));
    // Then the choice for the file, and the system gets it on the user's word alone.
    QQuickItem *title = nullptr;
    QTRY_VERIFY((title = findText(content(), QStringLiteral("Open MP4 File"))) != nullptr);
    // The message already speaks of an external app, yet nothing may be launched until the user
    // picks that choice.
    QVERIFY(m_launcher->launched.isEmpty());
    QQuickItem *external = findText(content(), QStringLiteral("Open with External App"));
    QVERIFY(external);
    click(window(), external);
    // The fake launcher is shared by the tests and is not emptied between them, so exactly one
    // entry also relies on the earlier ones having launched nothing.
    QTRY_COMPARE(m_launcher->launched.size(), 1);
    QVERIFY(!findItem(content(), QStringLiteral("inlinePlayerBox"), [](QQuickItem *i) { return i->isVisible(); }));
}

void VideoOpenersTest::subtitlesButtonOpensTheHubAndATypedFileLoads()
{
    const QString srt = testsupport::makeScratchDir(QStringLiteral("videoopeners-subs")) + QStringLiteral("/red.srt");
    QFile file(srt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Two cues, each with its number, its times and its text, parted by an empty line. The count
    // of 2 below and the one in the message come from here.
    file.write("1\n00:00:00,000 --> 00:00:09,000\nHello from the file\n\n2\n00:00:09,000 --> 00:00:10,000\nBye\n");
    file.close();
    QVERIFY(platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer, {{QStringLiteral("file"), m_red}}));
    video::MediaPreviewScreenState *viewer = viewerState();
    QVERIFY(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->currentPlayer() && viewer->currentPlayer()->initialized(), 15000);
    viewer->controls()->show();
    QQuickItem *button = nullptr;
    QTRY_VERIFY((button = findItem(content(), QStringLiteral("subtitlesButton"), visibleOnScreen)));
    click(window(), button);
    QQuickItem *hub = nullptr;
    QTRY_VERIFY((hub = findItem(content(), QStringLiteral("subtitleHubPage"), visibleOnScreen)));
    QTRY_VERIFY(!findItem(content(), QStringLiteral("navigator"))->property("busy").toBool());
    QCOMPARE(findItem(hub, QStringLiteral("hubVideoName"))->property("text").toString(), QStringLiteral("red.mp4"));
    // The language follows the locale that the set-up fixed to English.
    QCOMPARE(findItem(hub, QStringLiteral("hubLanguageLine"))->property("text").toString(), QStringLiteral("Subtitle language: English (en)"));
    // No subtitles yet: no turn-off controls.
    QVERIFY(!findItem(hub, QStringLiteral("hubClearCard"))->isVisible());
    QQuickItem *field = findItem(hub, QStringLiteral("hubPathField"), visibleOnScreen);
    QVERIFY(field);
    click(window(), field);
    // A space is typed in front of the path on purpose: the page has to trim it, or no such file
    // would be found. The conversion limits the path to Latin-1 characters.
    for (const QChar c : QLatin1Char(' ') + srt)
        QTest::keyClick(window(), c.toLatin1());
    click(window(), findItem(hub, QStringLiteral("hubPathLoad"), visibleOnScreen));
    QTRY_COMPARE(viewer->subtitles()->cueCount(), 2);
    QVERIFY(viewer->subtitles()->hasFile());
    QTRY_VERIFY(!findItem(content(), QStringLiteral("subtitleHubPage")));
    // The hub has closed by now, so the result is read from the message bar, which does not belong
    // to any page.
    QCOMPARE(platform::MessageBarHost::instance().text(), QStringLiteral("Subtitles loaded (2 cues)"));
    // A fresh hub offers the turn-off, which empties the viewer and closes the page.
    viewer->pickAndLoadSubtitle();
    QTRY_VERIFY((hub = findItem(content(), QStringLiteral("subtitleHubPage"), visibleOnScreen)));
    // The same card was hidden on the first visit; it shows now because the viewer holds a file.
    QTRY_VERIFY(findItem(hub, QStringLiteral("hubClearCard"))->isVisible());
    QTRY_VERIFY(!findItem(content(), QStringLiteral("navigator"))->property("busy").toBool());
    click(window(), findItem(hub, QStringLiteral("hubClearCard")));
    QTRY_COMPARE(viewer->subtitles()->cueCount(), 0);
    QTRY_VERIFY(!findItem(content(), QStringLiteral("subtitleHubPage")));
}

// A subtitle server's language label is markup here, an image from a remote address: the hub
// shows it as the characters it is, so its width is the text's width and no image is laid out.
void VideoOpenersTest::hubShowsARemoteLanguageAsText()
{
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QString image = server.url("/pixel.png").toString();
    // The image's address points back to this server, so any attempt to fetch it would be counted.
    // The single quotes around the attributes keep the label valid inside a JSON string.
    server.serve("/api/v1/subtitles",
                 testsupport::ScriptedResponse::ok(QByteArray(R"({"data":[{"attributes":{"release":"red","language":"<img src=')")
                                                   + image.toUtf8()
                                                   + R"(' width='300' height='40'>","download_count":1,"files":[{"file_id":7}]}}]})"));
    // Subtitle requests are redirected before the viewer opens, so the search below goes to the
    // scripted answer and not to a public service.
    platform::ServiceHosts::instance().setBaseUrl(QString(video::SubtitleService::kService), server.url("/"));
    QVERIFY(platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer, {{QStringLiteral("file"), m_red}}));
    video::MediaPreviewScreenState *viewer = viewerState();
    QVERIFY(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->currentPlayer() && viewer->currentPlayer()->initialized(), 15000);
    viewer->pickAndLoadSubtitle();
    QQuickItem *page = nullptr;
    QTRY_VERIFY((page = findItem(content(), QStringLiteral("subtitleHubPage"), visibleOnScreen)));
    auto *hub = page->property("hub").value<video::SubtitleHubPageState *>();
    QVERIFY(hub);
    hub->search()->search();
    QTRY_VERIFY(hub->search()->searched());
    QCOMPARE(hub->search()->results().size(), 1);
    const QString language = hub->search()->resultsValue().first().toMap().value(QStringLiteral("language")).toString();
    // The label comes back in capitals, so the text to look for in the page is taken from the
    // result and not from what the server sent.
    QVERIFY(language.startsWith(QStringLiteral("<IMG SRC=")));

    // The result sits on a tab that need not be showing: look through every item.
    QQuickItem *label = nullptr;
    // Walks the whole tree of items and keeps the first match. An item without a text property
    // gives an empty string, which cannot equal the label.
    const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
        if (!label && item->property("text").toString() == language)
            label = item;
        for (QQuickItem *child : item->childItems())
            look(child);
    };
    // The comma repeats the walk on every poll before the pointer is tested, as the result's row
    // may be created after the search has ended.
    QTRY_VERIFY((look(page), label != nullptr));
    QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
    const QFontMetricsF metrics(label->property("font").value<QFont>());
    // Rendered as markup, the label would take the width of a 300 pixel image. As plain text it is
    // as wide as its characters in the label's own font, give or take a pixel.
    QVERIFY2(qAbs(label->property("contentWidth").toReal() - metrics.horizontalAdvance(language)) < 1.0,
             qPrintable(QStringLiteral("%1 wide").arg(label->property("contentWidth").toReal())));
    QCOMPARE(server.requestCount("/pixel.png"), 0);
    hub->close();
    QTRY_VERIFY(!findItem(content(), QStringLiteral("subtitleHubPage")));
}

void VideoOpenersTest::playFromUrlPlaysADirectMp4()
{
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    QFile clip(m_red);
    QVERIFY(clip.open(QIODevice::ReadOnly));
    server.serve("/clip.mp4", testsupport::ScriptedResponse::ok(clip.readAll(), "video/mp4"));
    // The viewer is opened on the blue clip, so red on the online page can only have come from the
    // address.
    QVERIFY(platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer, {{QStringLiteral("file"), m_blue}}));
    video::MediaPreviewScreenState *viewer = viewerState();
    QVERIFY(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->currentPlayer() && viewer->currentPlayer()->initialized(), 15000);
    const auto typeAndPlay = [&](const QString &url) {
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = findItem(content(), QStringLiteral("onlineUrlField"), visibleOnScreen)));
        // No click is made: the sheet has to give its field the focus by itself, and keys sent
        // earlier would go elsewhere.
        QTRY_VERIFY(field->hasActiveFocus());
        for (const QChar c : url)
            QTest::keyClick(window(), c.toLatin1());
        click(window(), findItem(content(), QStringLiteral("onlinePlayButton"), visibleOnScreen));
    };
    click(window(), findItem(content(), QStringLiteral("playFromUrlButton"), visibleOnScreen));
    typeAndPlay(server.url("/clip.mp4").toString());
    QQuickItem *page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = findItem(content(), QStringLiteral("onlineVideoPage"), visibleOnScreen)), 20000);
    // The sheet has made way for the page.
    QTRY_VERIFY(!findItem(content(), QStringLiteral("onlineUrlField"), visibleOnScreen));
    QTRY_VERIFY(!findItem(content(), QStringLiteral("navigator"))->property("busy").toBool());
    // A bare video file brings no title, so the page shows the host of the address. It has no
    // choice of qualities either, and the chip stays hidden.
    QCOMPARE(findItem(page, QStringLiteral("onlineTitle"))->property("text").toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(!findItem(page, QStringLiteral("qualityChip"))->isVisible());
    video::OnlineVideoPageState *online = viewer->onlinePage();
    QVERIFY(online);
    QTRY_VERIFY_WITH_TIMEOUT(online->player()->playing(), 15000);
    QQuickItem *surface = nullptr;
    QTRY_VERIFY((surface = findItem(page, QStringLiteral("videoSurface"), visibleOnScreen)));
    QTRY_VERIFY_WITH_TIMEOUT(isRed(colourIn(window(), surface)), 15000);
    // The app bar's headset switches background play off for this page.
    online->showControls();
    QVERIFY(online->backgroundPlayOn());
    click(window(), findItem(page, QStringLiteral("onlineBackgroundPlay"), visibleOnScreen));
    QTRY_VERIFY(!online->backgroundPlayOn());
    QCOMPARE(platform::MessageBarHost::instance().text(), QStringLiteral("Background play stopped"));
    online->showControls();
    click(window(), findItem(page, QStringLiteral("onlineBack"), visibleOnScreen));
    QTRY_VERIFY(!findItem(content(), QStringLiteral("onlineVideoPage")));
    // Once the page is closed the viewer lets go of its state, so the pointer taken above must not
    // be used from here on.
    QTRY_VERIFY(!viewer->onlinePage());
    QVERIFY(!findItem(content(), QStringLiteral("onlineUrlField"), visibleOnScreen));

    // An address that plays nothing leaves the sheet open with the error under the field.
    viewer->online()->showSheet();
    // Nothing was scripted for this path, so the address cannot give a video.
    typeAndPlay(server.url("/missing.mp4").toString());
    QQuickItem *error = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((error = findItem(content(), QStringLiteral("onlineErrorLine"), visibleOnScreen)), 30000);
    QCOMPARE(error->property("text").toString(), QStringLiteral("Could not load video"));
    // The sheet is still usable after the failure, so another address can be tried without opening
    // it again.
    QVERIFY(findItem(content(), QStringLiteral("onlinePlayButton"), visibleOnScreen));
    QTest::keyClick(window(), Qt::Key_Escape);

    // The page's download action closes it and opens the address of the web in the browser, the way
    // the viewer's engine was given.
    QTRY_VERIFY(!findItem(content(), QStringLiteral("onlineUrlField"), visibleOnScreen));
    m_downloadOpened.clear();
    viewer->online()->showSheet();
    typeAndPlay(server.url("/clip.mp4").toString());
    QTRY_VERIFY_WITH_TIMEOUT((page = findItem(content(), QStringLiteral("onlineVideoPage"), visibleOnScreen)), 20000);
    QTRY_VERIFY(!findItem(content(), QStringLiteral("navigator"))->property("busy").toBool());
    QVERIFY(viewer->onlinePage());
    viewer->onlinePage()->showControls();
    click(window(), findItem(page, QStringLiteral("onlineDownload"), visibleOnScreen));
    QTRY_VERIFY(!findItem(content(), QStringLiteral("onlineVideoPage")));
    // Exactly one entry, and under the browser's prefix: a direct file does not go to the quick
    // download.
    QTRY_COMPARE(m_downloadOpened, QStringList{QStringLiteral("browser ") + server.url("/clip.mp4").toString()});
}

void VideoOpenersTest::backgroundPlayParksTheVideoAndShowsTheAudioPage()
{
    // The app's lifecycle by hand (the one the views' engine holds), and the audio engine on
    // scripted players.
    platform::FakeLifecycle lifecycle;
    testsupport::FakeDesktop &desktop = testsupport::quietDesktop();
    // Replaces the whole table and not just the lifecycle, so the other entries are carried over
    // from the quiet desktop. The video players stay real ones, as the viewer's clip has to play.
    uikit::attachTable(*m_engine, platform::DesktopLayers{.filePicker = desktop.filePicker,
                                                          .shareSheet = desktop.shareSheet,
                                                          .launcher = desktop.launcher,
                                                          .clipboard = desktop.clipboard,
                                                          .notifier = desktop.notifier,
                                                          .http = desktop.http,
                                                          .lifecycle = lifecycle,
                                                          .ffmpeg = desktop.ffmpeg,
                                                          .players = testsupport::mpvPlayers(),
                                                          .secrets = desktop.secrets});
    // Restores the usual table on every way out, a failed check included. The guard is declared
    // after the lifecycle and therefore runs before it is destroyed, so the engine is not left
    // pointing at a local object.
    const auto quietAgain = qScopeGuard([this] { testsupport::attachQuietDesktop(*m_engine, {.launcher = m_launcher.get(), .players = &testsupport::mpvPlayers()}); });
    auto script = std::make_shared<platform::FakeMediaPlayer::Script>();
    QList<QPointer<platform::FakeMediaPlayer>> made;
    audio::AudioManager::Services services{.http = testsupport::quietHttp()};
    services.createPlayer = platform::FakeMediaPlayer::factory(script, &made);
    services.prefs = m_prefs.get();
    services.paths = m_paths.get();
    // Tags, track lengths and artwork all come back empty at once. No lookup reaches the network,
    // and a track is left with what its file name tells, which the title check below relies on.
    services.readTags = [](const QString &) -> QCoro::Task<audio::AudioMetadata> { co_return audio::AudioMetadata{}; };
    services.fetchTrackDurationScored = [](const QString &, const QString &) -> QCoro::Task<std::optional<audio::TrackDurationLookup>> {
        co_return std::nullopt;
    };
    services.fetchArtwork = [](const QString &, const QString &) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    services.cachedArtworkFile = [](const QString &, const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    audio::AudioManager engine(services);

    QVERIFY(platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer,
                                                         {{QStringLiteral("file"), m_red},
                                                          {QStringLiteral("files"), QStringList{m_red, m_picture, m_song}},
                                                          {QStringLiteral("initialIndex"), 0}}));
    video::MediaPreviewScreenState *viewer = viewerState();
    QVERIFY(viewer);
    platform::VideoPlayer *player = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((player = viewer->currentPlayer()) && player->playing(), 15000);
    QQuickItem *button = findItem(content(), QStringLiteral("backgroundPlayButton"));
    QVERIFY(visibleOnScreen(button));

    // Minimised: the sound goes on in the audio engine, the video is parked.
    lifecycle.setState(false, true);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->videoParked() && viewer->audioTookOver(), 10000);
    // Three files went in but the queue holds two, because the picture has no sound. Queue places
    // and viewer pages therefore differ: track 1, the song, is page 2.
    QCOMPARE(int(engine.playQueue().tracks().size()), 2);
    QVERIFY(engine.playing());
    QVERIFY(!player->playing());
    // The parked video is both paused and muted, so it cannot be heard over the audio engine.
    QCOMPARE(player->volume(), 0.0);
    QTRY_VERIFY(visibleOnScreen(findItem(content(), QStringLiteral("parkedTimeline"))));
    // The parked timeline takes the place of the normal one, which would follow a player that
    // stands still.
    QVERIFY(!findItem(content(), QStringLiteral("timelineBar"))->isVisible());

    // The queue moves on to the song: the viewer follows to the background audio page.
    engine.runner().skipToNext().then([] {});
    // The viewer goes from page 0 straight to 2, passing over the picture, which has no track.
    QTRY_COMPARE_WITH_TIMEOUT(viewer->currentIndex(), 2, 10000);
    QQuickItem *audioPage = nullptr;
    QTRY_VERIFY((audioPage = findItem(content(), QStringLiteral("backgroundAudioPage"), visibleOnScreen)));
    // With no tags to read, the title is the file's name without its extension.
    QCOMPARE(findItem(audioPage, QStringLiteral("backgroundAudioTitle"))->property("text").toString(), QStringLiteral("song"));
    // The place is counted in the audio queue, not in the viewer's three pages.
    QCOMPARE(findItem(audioPage, QStringLiteral("backgroundAudioPlace"))->property("text").toString(), QStringLiteral("2 / 2"));
    // Its play or pause is the kit's accent button, round: the accent's fill, its symbol in the ink
    // that reads on it.
    {
        const uikit::ThemeColorService &colours = uikit::ThemeColorService::instance();
        QQuickItem *playPause = findItem(audioPage, QStringLiteral("backgroundPlayPause"));
        QVERIFY(playPause);
        auto *ground = playPause->property("background").value<QQuickItem *>();
        auto *symbol = playPause->property("contentItem").value<QQuickItem *>();
        QVERIFY(ground && symbol);
        QCOMPARE(ground->property("color").value<QColor>(), colours.accentFillColor());
        QCOMPARE(symbol->property("color").value<QColor>(), colours.textOn(colours.accentFillColor()));
        // A radius of half the width makes a circle only if the sides are equal, so the next line
        // belongs to this check.
        QCOMPARE(ground->property("radius").toDouble(), ground->width() / 2);
        QCOMPARE(ground->width(), ground->height());
    }
    // Its previous button takes the queue back, and the viewer with it.
    click(window(), findItem(audioPage, QStringLiteral("backgroundPrevious")));
    QTRY_COMPARE_WITH_TIMEOUT(viewer->currentIndex(), 0, 10000);
    // Both positions are checked, since the viewer and the queue have to agree again at the red
    // clip.
    QCOMPARE(engine.playQueue().currentIndex(), 0);

    // Shown again: the video takes the sound back.
    lifecycle.setState(true, false);
    QTRY_VERIFY_WITH_TIMEOUT(player->playing() && !viewer->videoParked(), 10000);
    // The mute of the parked state has to be undone along with the pause, or the video would play
    // on in silence.
    QCOMPARE(player->volume(), 1.0);
    // Only one of the two may sound: the audio engine stops when the video takes over.
    QVERIFY(!engine.playing());
}

int main(int argc, char *argv[])
{
    // Video surfaces draw through OpenGL, as in the program.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The application is made by hand because the graphics interface above has to be chosen before
    // the first window exists. It is created before the test object, so it also outlives it and
    // the windows and players it owns.
    QGuiApplication app(argc, argv);
    VideoOpenersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "videoopenerstest.moc"
