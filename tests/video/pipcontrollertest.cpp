/*
 * Runs the media viewer and the online page on fakes and checks the calls they send over the
 * picture-in-picture and wake lock channels, down to the arguments. Recorder takes over a
 * channel's handler in the process-wide registry, keeps the calls and answers with a reply the
 * test can change, so it can play a host or the lack of one. Viewer builds a viewer state around a
 * fake player, clock and lifecycle. Reports from host to program are imitated with
 * deliverHostCall() on the controller. A Recorder has to exist before the viewer or page that
 * sends, or the opening calls go unrecorded.
 */
#include "channels/methodchannel.h"
#include "platform/lifecycle.h"
#include "platform/clock.h"
#include "platform/fakemediaplayer.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/testsupport.h"
#include "video/mediapreviewscreenstate.h"
#include "video/onlinevideopagestate.h"
#include "video/pipcontroller.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"

#include <QFile>
#include <QTest>

using namespace corvane;
using namespace corvane::video;
using channels::ChannelRegistry;
using channels::MethodCall;
using channels::MethodReply;
using channels::Responder;

namespace {

// Records every call on a channel and answers with reply (not-implemented: as if no host served it).
struct Recorder {
    // Kept because the destructor needs the name again to free the channel.
    QString channel;
    QList<MethodCall> calls;
    // Read when a call arrives, so a test may change it between two calls and the later one gets
    // the new answer.
    MethodReply reply = MethodReply::notImplemented();

    explicit Recorder(QLatin1StringView name)
        : channel(name)
    {
        // The handler holds this, so a Recorder must stay where it was made until its destructor
        // has taken the handler away. The call is stored before the reply goes out, so it is
        // already in calls when the sender reacts.
        ChannelRegistry::instance().setHandler(channel, [this](const MethodCall &call, const Responder &responder) {
            calls.append(call);
            responder.reply(reply);
        });
    }
    // Without this the registry would keep a handler that points at a destroyed object, and a
    // later call on the channel would run into it.
    ~Recorder() { ChannelRegistry::instance().setHandler(channel, nullptr); }
    QStringList methods() const
    {
        QStringList out;
        for (const MethodCall &c : calls)
            out.append(c.method);
        return out;
    }
};

// What the viewer state needs, with the state itself as the last member. Members are destroyed in
// reverse order, so it goes first, while the services and the controller it was given by address
// still exist.
struct Viewer {
    platform::FakeClock clock;
    QString root = testsupport::makeScratchDir(QStringLiteral("pip"));
    platform::PrefsStore store;
    settings::BrowserPrefs prefs{&store};
    VideoPlaybackSettings playback{&store};
    SubtitleStyleService style{&store};
    platform::FakeShareSheet shareSheet;
    // Shared with the player factory, so the size set in open() reaches the player made
    // afterwards.
    std::shared_ptr<platform::FakeMediaPlayer::Script> script = std::make_shared<platform::FakeMediaPlayer::Script>();
    platform::FakeLifecycle front;
    // The program's picture-in-picture, as the composition hands it to the viewer.
    PipController pip;
    std::unique_ptr<MediaPreviewScreenState> state;

    MediaPreviewScreenState &open(QSize size)
    {
        const QString path = root + QStringLiteral("/clip.mp4");
        // The temporary QFile closes at the end of the statement and leaves an empty file. That is
        // enough, since the fake player's video size comes from the script and not from the bytes.
        QFile(path).open(QIODevice::WriteOnly);
        script->fallback.videoSize = size;
        MediaPreviewScreenState::Services s;
        s.http = &testsupport::quietHttp();
        s.createPlayer = platform::FakeMediaPlayer::videoFactory(script, nullptr);
        s.prefs = &prefs;
        s.playback = &playback;
        s.subtitleStyle = &style;
        s.shareSheet = &shareSheet;
        s.showMessage = [](const QString &, int) {};
        s.setWindowFullScreen = [](bool) {};
        s.lifecycle = &front;
        s.pip = &pip;
        state = std::make_unique<MediaPreviewScreenState>(s);
        state->setFile(path);
        state->start();
        return *state;
    }
};

} // namespace

// Picture-in-picture and the wake lock over their channels: what the viewer sends with no host
// serving them, with a host that does, the aspect ratio and the wake lock's repeats.
class PipControllerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aspectRatio_data();
    void aspectRatio();
    void noHostMeansNoPip();
    void hostReplies_data();
    void hostReplies();
    void enterSendsTheVideo();
    void wakeLockSendsOnChange();
    void onlinePageAsksTheHost();
};

void PipControllerTest::initTestCase()
{
    // Static because the instance is set by address and has to outlive this function.
    static platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("pip-app")));
    platform::Paths::setInstance(&paths);
}

// The expected pair is the size divided by its greatest common divisor: 1920 and 1080 share 120,
// which gives 16 and 9; 640 and 480 share 160, which gives 4 and 3.
void PipControllerTest::aspectRatio_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addRow("1080p") << 1920 << 1080 << 16 << 9;
    QTest::addRow("portrait") << 1080 << 1920 << 9 << 16;
    QTest::addRow("4:3") << 640 << 480 << 4 << 3;
    // 1280 and 534 reduce to 640 and 267. Both exceed 150 and neither is scaled along with the
    // other, so the result is 150 to 150.
    QTest::addRow("terms past 150 are clamped each on its own") << 1280 << 534 << 150 << 150;
    // Zero sides, as before the player knows its size, fall back to 16 to 9, so no zero term gets
    // out.
    QTest::addRow("no size yet") << 0 << 0 << 16 << 9;
}

void PipControllerTest::aspectRatio()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, w);
    QFETCH(int, h);
    QCOMPARE(PipController::aspectRatio(width, height), std::make_pair(w, h));
}

void PipControllerTest::noHostMeansNoPip()
{
    // Outside the inner block, so that it still records what the viewer sends while it is being
    // destroyed.
    Recorder pip(PipController::kChannel);
    {
        Viewer v;
        MediaPreviewScreenState &viewer = v.open(QSize(640, 480));
        // Lets what the opening queued run first, so that the false below is not merely an answer
        // still on its way.
        QCoreApplication::processEvents();
        QVERIFY(!viewer.window()->pipSupported());
        // Opening asks for support once and sends no setPipActive yet.
        QCOMPARE(pip.methods(), QStringList{QStringLiteral("isPipSupported")});
        viewer.handleBack();
        QCOMPARE(pip.methods().last(), QStringLiteral("setPipActive"));
        QCOMPARE(pip.calls.last().boolArg(QStringLiteral("active")), std::optional<bool>(false));
        // The pair sent here is 16 to 9, not the 4 to 3 that the 640 by 480 clip reduces to.
        QCOMPARE(pip.calls.last().intArg(QStringLiteral("width")), std::optional<qint64>(16));
        QCOMPARE(pip.calls.last().intArg(QStringLiteral("height")), std::optional<qint64>(9));
    }
    // Closing sends it again.
    QCOMPARE(pip.methods().count(QStringLiteral("setPipActive")), 2);
    // And without any handler at all every call simply fails.
    ChannelRegistry::instance().setHandler(pip.channel, nullptr);
    const PipController controller;
    // With no handler the task must end with false, not stay waiting for a reply.
    QVERIFY(!testsupport::awaitTask(controller.isSupported()));
    QVERIFY(!testsupport::awaitTask(controller.enterPiP(16, 9, QStringLiteral("x"), 0, 1.0, true)));
}

// The column entered is what enterPiP() makes of the reply: a plain true or a map whose ok is true
// counts as entered. The string and the success without a value count as a refusal.
void PipControllerTest::hostReplies_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("entered");
    QTest::addRow("true") << QVariant(true) << true;
    QTest::addRow("false") << QVariant(false) << false;
    QTest::addRow("map ok") << QVariant(QVariantMap{{QStringLiteral("ok"), true}}) << true;
    QTest::addRow("map not ok") << QVariant(QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("message"), QStringLiteral("busy")}}) << false;
    QTest::addRow("a string") << QVariant(QStringLiteral("yes")) << false;
    QTest::addRow("nothing") << QVariant() << false;
}

void PipControllerTest::hostReplies()
{
    QFETCH(QVariant, value);
    QFETCH(bool, entered);
    Recorder pip(PipController::kChannel);
    pip.reply = MethodReply::success(value);
    const PipController controller;
    QCOMPARE(testsupport::awaitTask(controller.enterPiP(16, 9, QStringLiteral("x"), 0, 1.0, true)), entered);
    // isSupported() is stricter than enterPiP() and takes a plain bool alone, so the map with ok
    // true gives false here. The type check is needed because QVariant turns the string "yes" into
    // true.
    QCOMPARE(testsupport::awaitTask(controller.isSupported()), value.typeId() == QMetaType::Bool && value.toBool());
}

void PipControllerTest::enterSendsTheVideo()
{
    Recorder pip(PipController::kChannel);
    pip.reply = MethodReply::success(true);
    Viewer v;
    MediaPreviewScreenState &viewer = v.open(QSize(640, 480));
    // The support answer comes back through a task, so it is polled for; the player's
    // initialization is waited for too, before the clock moves.
    QTRY_VERIFY(viewer.window()->pipSupported());
    QTRY_VERIFY(viewer.currentPlayer() && viewer.currentPlayer()->initialized());
    // The fake player's position follows this clock, which makes the expected positionMillis
    // exactly 1500.
    v.clock.advance(1500);
    viewer.window()->enterPiP();
    // A reference into the recorder's list: read it before anything sends another call, since an
    // append may move the elements.
    const MethodCall &call = pip.calls.last();
    QCOMPARE(call.method, QStringLiteral("enterPiP"));
    QCOMPARE(call.intArg(QStringLiteral("width")), std::optional<qint64>(4));
    QCOMPARE(call.intArg(QStringLiteral("height")), std::optional<qint64>(3));
    QCOMPARE(call.stringArg(QStringLiteral("source")), std::optional<QString>(viewer.fileList().first()));
    QCOMPARE(call.intArg(QStringLiteral("positionMillis")), std::optional<qint64>(1500));
    QCOMPARE(call.doubleArg(QStringLiteral("speed")), std::optional<double>(1.0));
    QCOMPARE(call.boolArg(QStringLiteral("isPlaying")), std::optional<bool>(true));

    // The host reports the window back from picture-in-picture: the paused video plays again.
    v.pip.deliverHostCall(QStringLiteral("pipModeChanged"), true);
    QVERIFY(viewer.window()->inPip());
    // Paused between the two reports, so that playing at the end can only come from the report of
    // leaving.
    viewer.currentPlayer()->pause();
    v.pip.deliverHostCall(QStringLiteral("pipModeChanged"), false);
    QVERIFY(!viewer.window()->inPip());
    QVERIFY(viewer.currentPlayer()->playing());
}

void PipControllerTest::wakeLockSendsOnChange()
{
    // The recorder answers not-implemented throughout, so the viewer suppresses repeats by what it
    // last asked for and not by what a host confirmed.
    Recorder lock(WakeLock::kChannel);
    Viewer v;
    MediaPreviewScreenState &viewer = v.open(QSize(320, 240));
    // The video starts playing: one acquire, however often it is asked for.
    QTRY_COMPARE(lock.methods(), QStringList{QStringLiteral("acquire")});
    viewer.updateWakeLock(true);
    viewer.updateWakeLock(true);
    QCOMPARE(lock.methods(), QStringList{QStringLiteral("acquire")});
    viewer.togglePlay();
    QCOMPARE(lock.methods(), (QStringList{QStringLiteral("acquire"), QStringLiteral("release")}));
    viewer.togglePlay();
    QCOMPARE(lock.methods().last(), QStringLiteral("acquire"));
    // Destroying the state while the video plays must give the lock back. The recorder was made
    // before the viewer and is still there to see it.
    v.state.reset();
    QCOMPARE(lock.methods().last(), QStringLiteral("release"));
}

void PipControllerTest::onlinePageAsksTheHost()
{
    platform::FakeClock clock;
    Recorder pip(PipController::kChannel);
    Recorder lock(WakeLock::kChannel);
    auto script = std::make_shared<platform::FakeMediaPlayer::Script>();
    script->fallback.videoSize = QSize(640, 480);
    const auto make = platform::FakeMediaPlayer::videoFactory(script, nullptr);
    OnlineVideoPageState::Opened opened;
    opened.player = make(platform::MediaSource::network(QUrl(QStringLiteral("http://127.0.0.1:9/a.mp4"))));
    // The page is handed a player that is already open, so initialization has to finish before the
    // page is made.
    testsupport::awaitTask(opened.player->initialize());
    opened.streamUrl = QStringLiteral("http://127.0.0.1:9/a.mp4");
    platform::PrefsStore store;
    VideoPlaybackSettings playback{&store};
    SubtitleStyleService style{&store};
    PipController controller;
    OnlineVideoPageState::Services services;
    services.createPlayer = make;
    services.pip = &controller;
    services.playback = &playback;
    services.subtitleStyle = &style;
    services.showMessage = [](const QString &, int) {};
    {
        // Made before the page, so it outlives the page that holds its address.
        platform::FakeLifecycle front;
        services.lifecycle = &front;
        OnlineVideoPageState page(std::move(opened), services);
        page.start();
        // No host: no button.
        QVERIFY(!page.pipSupported());
        QCOMPARE(lock.methods(), QStringList{QStringLiteral("acquire")});
        // From here the host answers, but refuses. The request below still goes out although
        // pipSupported() was false.
        pip.reply = MethodReply::success(QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("message"), QStringLiteral("no")}});
        page.enterPiP();
        QCOMPARE(pip.calls.last().method, QStringLiteral("enterPiP"));
        QCOMPARE(pip.calls.last().intArg(QStringLiteral("width")), std::optional<qint64>(4));
        QCOMPARE(pip.calls.last().stringArg(QStringLiteral("source")), std::optional<QString>(QStringLiteral("http://127.0.0.1:9/a.mp4")));
        // A refusal must clear the entering state as well; otherwise the page would stay waiting
        // for a mode change.
        QVERIFY(!page.inPip());
        QVERIFY(!page.pipEntering());
        // The page asked last, so the mode changes the host reports reach it.
        controller.deliverHostCall(QStringLiteral("pipModeChanged"), true);
        QVERIFY(page.inPip());
    }
    // Closing releases the wake lock.
    QCOMPARE(lock.methods().last(), QStringLiteral("release"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(PipControllerTest)
#include "pipcontrollertest.moc"
