#include "home/backgroundmedialayerstate.h"
#include "home/bgtheme.h"
#include "home/homebackgroundnotifier.h"
#include "home/install.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "platform/videoplayer.h"
#include "support/fakedesktop.h"
#include "support/mpvplayers.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/quickitems.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>


using namespace corvane;
using home::BackgroundMediaLayerState;
using home::BgTheme;
using home::HomeBackgroundNotifier;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

bool isRed(const QColor &c) { return c.red() > 180 && c.green() < 70 && c.blue() < 70; }
bool isBlue(const QColor &c) { return c.blue() > 180 && c.red() < 70 && c.green() < 70; }
bool isGreen(const QColor &c) { return c.green() > 100 && c.red() < 70 && c.blue() < 70; }

QByteArray redJpeg()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(230, 20, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    return bytes;
}

} // namespace

// A video background in the program's own layer on the libmpv back-end: after an apply (video and
// poster downloaded from a loopback server) the layer shows the video's pictures, muted and
// looping, over its poster; a file that cannot be played leaves the poster; a hidden layer gives
// the video up.
class BackgroundVideoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void appliedVideoIsDrawnAndLoops();
    void brokenVideoKeepsThePoster();
    void hiddenLayerGivesTheVideoUp();

private:
    BgTheme videoTheme(const QByteArray &videoPath) const;
    // Applies the entry through the background state, then mounts a layer for it in the window.
    QQuickItem *applyAndShow(const BgTheme &theme);
    QColor colourAtCentre() const;
    BackgroundMediaLayerState *state() const;

    ScriptedHttpServer m_server;
    QByteArray m_clip;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<HomeBackgroundNotifier> m_bg;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_layer = nullptr;
};

void BackgroundVideoTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_server.listen());
    for (const QLatin1StringView service : {home::BgHosts::stockPhoto, home::BgHosts::stockPhotoWeb,
                                            home::BgHosts::placeholderPhoto, home::BgHosts::gradientPhoto,
                                            home::BgHosts::pinImages, home::BgHosts::pinVideos})
        platform::ServiceHosts::instance().setBaseUrl(QString(service), m_server.url("/"));

    // One second of blue with a green band along its bottom: any picture of it tells the video
    // from the red poster, and the band tells which way up it is drawn.
    const QString clipPath = testsupport::makeScratchDir(QStringLiteral("bgvideo-clip")) + QStringLiteral("/clip.mp4");
    QVERIFY(testsupport::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("color=c=blue:size=320x240:rate=25:duration=1"),
                                    QStringLiteral("-vf"), QStringLiteral("drawbox=x=0:y=180:w=320:h=60:color=0x00C000:t=fill"),
                                    QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                                    QStringLiteral("2"), clipPath}));
    QFile clip(clipPath);
    QVERIFY(clip.open(QIODevice::ReadOnly));
    m_clip = clip.readAll();
    QVERIFY(m_clip.size() > 512);

    m_server.serve("/clip.mp4", ScriptedResponse::ok(m_clip, "video/mp4"));
    // Not a video, but long enough to be kept as a download.
    m_server.serve("/broken.mp4", ScriptedResponse::ok(ScriptedHttpServer::makeBody(4096), "video/mp4"));
    const QByteArray poster = redJpeg();
    QVERIFY(poster.size() > 512);
    m_server.serve("/poster.jpg", ScriptedResponse::ok(poster, "image/jpeg"));

    // What the program's composition attaches for the layers: it makes players.
    QVERIFY(home::backgroundVideoOn(testsupport::mpvPlayers()).makePlayer(platform::MediaSource::file(clipPath)));
}

void BackgroundVideoTest::init()
{
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_http = std::make_unique<platform::HttpClient>();
    HomeBackgroundNotifier::Services services{.http = m_http.get()};
    services.prefs = m_prefs.get();
    services.documentsDir = testsupport::makeScratchDir(QStringLiteral("bgvideo-docs"));
    services.platformDark = [] { return true; };
    m_bg = std::make_unique<HomeBackgroundNotifier>(services);
    m_engine = std::make_unique<QQmlEngine>();
    home::attachBackgroundVideo(*m_engine, home::backgroundVideoOn(testsupport::mpvPlayers()));
    testsupport::quietDesktop().attachTo(*m_engine);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 300);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void BackgroundVideoTest::cleanup()
{
    delete m_layer;
    m_layer = nullptr;
    m_window.reset();
    m_engine.reset();
    m_bg.reset();
    m_http.reset();
    m_prefs.reset();
    // The layers' players are deleted once the event loop runs.
    QTRY_COMPARE(BackgroundMediaLayerState::mountedLayers(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BgTheme BackgroundVideoTest::videoTheme(const QByteArray &videoPath) const
{
    BgTheme theme;
    for (const BgTheme &t : home::kAllBgThemes())
        if (t.hasVideo() && t.offeredIn(true)) {
            theme = t;
            break;
        }
    theme.videoUrl = m_server.url(videoPath).toString();
    theme.thumbUrl = m_server.url("/poster.jpg").toString();
    return theme;
}

QQuickItem *BackgroundVideoTest::applyAndShow(const BgTheme &theme)
{
    const platform::Status applied = testsupport::awaitTask(m_bg->applyMedia(theme, true, true));
    if (!applied.ok()) {
        qWarning() << "apply failed:" << applied.error().message;
        return nullptr;
    }
    if (m_bg->localPosterFileFor(true).isEmpty() || m_bg->localFileFor(true).isEmpty())
        return nullptr;
    QQmlComponent component(m_engine.get(), home::backgroundLayerView());
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("theme"), QVariant::fromValue(m_bg->themeFor(true))},
         {QStringLiteral("dark"), true},
         {QStringLiteral("localFile"), m_bg->localFileUrlFor(true)},
         {QStringLiteral("posterFile"), m_bg->localPosterUrlFor(true)}});
    if (!made) {
        qWarning() << component.errors();
        return nullptr;
    }
    m_layer = qobject_cast<QQuickItem *>(made);
    m_layer->setParentItem(m_window->contentItem());
    m_layer->setSize(QSizeF(m_window->width(), m_window->height()));
    return m_layer;
}

QColor BackgroundVideoTest::colourAtCentre() const
{
    return m_window->grabWindow().pixelColor(m_window->width() / 2, m_window->height() / 2);
}

BackgroundMediaLayerState *BackgroundVideoTest::state() const
{
    return m_layer ? qvariant_cast<BackgroundMediaLayerState *>(m_layer->property("state")) : nullptr;
}

void BackgroundVideoTest::appliedVideoIsDrawnAndLoops()
{
    QVERIFY(applyAndShow(videoTheme("/clip.mp4")));
    BackgroundMediaLayerState *media = state();
    QVERIFY(media);
    // The layer plays the downloaded copy, not the address.
    QTRY_VERIFY_WITH_TIMEOUT(media->videoReady(), 15000);
    QCOMPARE(media->resolvedVideoSource(), m_bg->localFileFor(true));
    QCOMPARE(media->controller()->volume(), 0.0);
    // The video's pictures cover the poster, the right way up: the band is at the bottom.
    QTRY_VERIFY_WITH_TIMEOUT(isBlue(colourAtCentre()), 15000);
    const QImage frame = m_window->grabWindow();
    QVERIFY2(isGreen(frame.pixelColor(frame.width() / 2, frame.height() * 15 / 16)),
             qPrintable(frame.pixelColor(frame.width() / 2, frame.height() * 15 / 16).name()));
    QVERIFY2(isBlue(frame.pixelColor(frame.width() / 2, frame.height() / 16)),
             qPrintable(frame.pixelColor(frame.width() / 2, frame.height() / 16).name()));

    // Looping: past its one second the clip goes on from its start and keeps playing.
    platform::VideoPlayer *player = media->controller();
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs() > 500, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs() < 300 && player->positionMs() > 0, 15000);
    QVERIFY(player->playing());
    QCOMPARE(media->controller(), player);
    QVERIFY(isBlue(colourAtCentre()));
}

void BackgroundVideoTest::brokenVideoKeepsThePoster()
{
    platform::FakeClock clock;
    QVERIFY(applyAndShow(videoTheme("/broken.mp4")));
    BackgroundMediaLayerState *media = state();
    QVERIFY(media);
    // The poster is drawn at once.
    QTRY_VERIFY_WITH_TIMEOUT(isRed(colourAtCentre()), 15000);
    // The start fails: the poster stays through both retries, and nothing is left playing.
    QTRY_COMPARE_WITH_TIMEOUT(media->retryCount(), 1, 15000);
    QTRY_VERIFY(!media->controller());
    clock.advance(2000);
    QTRY_COMPARE_WITH_TIMEOUT(media->retryCount(), 2, 15000);
    QTRY_VERIFY(!media->controller());
    clock.advance(4000);
    QTRY_VERIFY_WITH_TIMEOUT(!media->controller(), 15000);
    clock.advance(60000);
    QCoreApplication::processEvents();
    QCOMPARE(media->retryCount(), 2);
    QVERIFY(!media->controller());
    QVERIFY(!media->videoReady());
    QVERIFY(isRed(colourAtCentre()));
    QQuickItem *video = testsupport::findItem(m_layer, QStringLiteral("videoPaint"));
    QVERIFY(video);
    QVERIFY(!video->property("active").toBool());
}

void BackgroundVideoTest::hiddenLayerGivesTheVideoUp()
{
    QVERIFY(applyAndShow(videoTheme("/clip.mp4")));
    BackgroundMediaLayerState *media = state();
    QTRY_VERIFY_WITH_TIMEOUT(media->videoReady() && media->controller()->playing(), 15000);
    // Hidden (a covered page): no layer owns the video, its player goes.
    m_layer->setVisible(false);
    QTRY_VERIFY(!media->controller());
    QVERIFY(!media->isVideoOwner());
    // Shown again: a new player starts the video, drawn over the poster again.
    m_layer->setVisible(true);
    QTRY_VERIFY_WITH_TIMEOUT(media->videoReady() && media->controller()->playing(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(isBlue(colourAtCentre()), 15000);
}

int main(int argc, char *argv[])
{
    // Video surfaces draw through OpenGL, as in the program.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    BackgroundVideoTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "backgroundvideotest.moc"
