/*
 * Calls the gesture handlers of PlayerGestureState directly, with positions and view sizes in
 * place of touch events. Seeking and play toggling come out as signals that the tests count, while
 * speed and volume are changed on the player itself. A drag goes through start, updates and an end
 * or a cancel, and the start decides whether the rest has any effect. Timed behaviour runs on a
 * fake clock that moves only when a test advances it. The last preview test is the exception: it
 * starts a real process and waits in real time.
 */
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/fakemediaplayer.h"
#include "platform/ffmpegrunner.h"
#include "support/fakedesktop.h"
#include "support/mediafixtures.h"
#include "support/awaittask.h"
#include "video/playergesturestate.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::video;
using platform::FakeMediaPlayer;

namespace {

// A gesture layer over one scripted player of a 10-minute video, opened and playing.
struct Rig {
    // First member, so the player and the layer are made after it and destroyed before it.
    platform::FakeClock clock;
    std::shared_ptr<FakeMediaPlayer::Script> script = std::make_shared<FakeMediaPlayer::Script>();
    std::unique_ptr<platform::VideoPlayer> player;
    // Declared after the player because it holds a bare pointer to it: the layer is destroyed
    // first, and the Rig keeps the ownership.
    PlayerGestureState layer;

    Rig()
    {
        // Set before the player is made and initialized, so that it opens with this length. 600000
        // ms is 10 minutes.
        script->fallback.durationMs = 600000;
        player = FakeMediaPlayer::videoFactory(script, nullptr)(platform::MediaSource::file(QStringLiteral("/v/a.mp4")));
        testsupport::awaitTask(player->initialize());
        player->play();
        layer.setPlayer(player.get());
    }
};

} // namespace

// The gesture layer's arithmetic: the thirds of a double tap, the dead zones of a scrub, the
// tap-seek count, the speed boost, the volume drag and one preview extraction at a time.
class PlayerGestureStateTest : public QObject {
    Q_OBJECT
private slots:
    void doubleTapThirds_data();
    void doubleTapThirds();
    void deadZones_data();
    void deadZones();
    void tapSeeksAddUp();
    void scrubClampsAndSeeksOnce();
    void boostRestoresTheSpeed_data();
    void boostRestoresTheSpeed();
    void verticalDragSetsTheVolume();
    void previewsOneAtATimeEndingOnTheLatest();
    void previewFramesRunTheEnginesFfmpeg_data();
    void previewFramesRunTheEnginesFfmpeg();
    void formats_data();
    void formats();
};

// The view is 900 wide, so the thirds meet at 300 and 600, and both borders belong to the middle.
// A seek of 0 stands for the middle third, where the tap toggles play.
void PlayerGestureStateTest::doubleTapThirds_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<qint64>("seek");
    QTest::addRow("left third seeks back") << 299.0 << qint64(-10000);
    QTest::addRow("exactly W/3 toggles play") << 300.0 << qint64(0);
    QTest::addRow("exactly 2W/3 toggles play") << 600.0 << qint64(0);
    QTest::addRow("right third seeks forward") << 601.0 << qint64(10000);
}

void PlayerGestureStateTest::doubleTapThirds()
{
    QFETCH(double, x);
    QFETCH(qint64, seek);
    Rig rig;
    QSignalSpy toggled(&rig.layer, &PlayerGestureState::togglePlayRequested);
    QSignalSpy sought(&rig.layer, &PlayerGestureState::seekRelativeRequested);
    QSignalSpy interaction(&rig.layer, &PlayerGestureState::interaction);
    rig.layer.onDoubleTap(x, 900);
    QCOMPARE(toggled.size(), seek == 0 ? 1 : 0);
    QCOMPARE(sought.size(), seek == 0 ? 0 : 1);
    if (seek != 0)
        QCOMPARE(sought.first().first().toLongLong(), seek);
    QCOMPARE(interaction.size(), 1);
    // Disabled: nothing but the tap.
    rig.layer.setEnabled(false);
    rig.layer.onDoubleTap(x, 900);
    // The two spies together still hold the one signal of the first tap, so the disabled tap added
    // neither a seek nor a toggle.
    QCOMPARE(toggled.size() + sought.size(), 1);
}

// The view is 800 high. A scrub may start from 72 below the top down to 132 above the bottom, both
// included: 668 scrubs and 669 does not.
void PlayerGestureStateTest::deadZones_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("scrubs");
    QTest::addRow("71 below the top") << 71.0 << false;
    QTest::addRow("72 below the top") << 72.0 << true;
    QTest::addRow("131 above the bottom") << 800.0 - 131.0 << false;
    QTest::addRow("132 above the bottom") << 800.0 - 132.0 << true;
}

void PlayerGestureStateTest::deadZones()
{
    QFETCH(double, y);
    QFETCH(bool, scrubs);
    Rig rig;
    QSignalSpy sought(&rig.layer, &PlayerGestureState::seekToRequested);
    // Only the start carries the height. After a refused start the update and the end must do
    // nothing, which the empty spy shows.
    rig.layer.onHorizontalStart(y, 800);
    // The clock has not moved, so the video stands at 0 and the target equals the drag's own
    // distance: 100 of 1000 is a tenth of 240 s.
    rig.layer.onHorizontalUpdate(100, 1000);
    rig.layer.onHorizontalEnd();
    QCOMPARE(sought.size(), scrubs ? 1 : 0);
    if (scrubs)
        QCOMPARE(sought.first().first().toLongLong(), 24000); // a tenth of the width is 24 s
}

void PlayerGestureStateTest::tapSeeksAddUp()
{
    Rig rig;
    for (int i = 0; i < 3; ++i) {
        // The taps come 600 ms apart, and each restarts the display's time, so the three add up to
        // 30 s instead of showing 10 s three times.
        rig.layer.onDoubleTap(800, 900);
        rig.clock.advance(600);
    }
    QVERIFY(rig.layer.tapSeek()->shown());
    QCOMPARE(rig.layer.tapSeek()->text(), QStringLiteral("+30 s"));
    // A tap to the other side starts a new count at 10 s back; it is not taken off the 30.
    rig.layer.onDoubleTap(10, 900);
    QCOMPARE(rig.layer.tapSeek()->text(), QStringLiteral("\u221210 s"));
    // The display is still there 600 ms after a tap and gone at 700.
    rig.clock.advance(700);
    QVERIFY(!rig.layer.tapSeek()->shown());
    // Once the display has gone the count starts over, even on the same side: 10 s, not 20.
    rig.layer.onDoubleTap(10, 900);
    QCOMPARE(rig.layer.tapSeek()->text(), QStringLiteral("\u221210 s"));
}

void PlayerGestureStateTest::scrubClampsAndSeeksOnce()
{
    Rig rig;
    // The video plays on by 30 s, which gives the drag a start away from 0 and room to be clamped.
    rig.clock.advance(30000);
    QSignalSpy sought(&rig.layer, &PlayerGestureState::seekToRequested);
    rig.layer.onHorizontalStart(400, 800);
    QCOMPARE(rig.layer.mode(), PlayerGestureState::DragMode::Seek);
    rig.layer.onHorizontalUpdate(-500, 1000); // 120 s back: clamped to the start
    QCOMPARE(rig.layer.scrub()->targetMs(), 0);
    // The text shows the distance left after clamping, 30 s from 00:30 to 00:00, and not the 120 s
    // of the drag.
    QCOMPARE(rig.layer.scrub()->deltaText(), QStringLiteral("\u221200:30"));
    QCOMPARE(rig.layer.scrub()->positionText(), QStringLiteral("00:00 / 10:00"));
    // Updates move only the shown target; the seek is asked for once, when the drag ends.
    QVERIFY(sought.isEmpty());
    rig.layer.onHorizontalEnd();
    QCOMPARE(sought.size(), 1);
    QCOMPARE(rig.layer.mode(), PlayerGestureState::DragMode::None);
    // A cancelled drag seeks nothing.
    rig.layer.onHorizontalStart(400, 800);
    rig.layer.onHorizontalUpdate(100, 1000);
    rig.layer.onHorizontalCancel();
    // An end that follows the cancel must find no drag left, so the count stays at the one seek
    // from before.
    rig.layer.onHorizontalEnd();
    QCOMPARE(sought.size(), 1);
}

// A boost needs a playing video whose speed is not 2.0 already. The speed 1.25 shows that the
// earlier value comes back, not plain 1.0.
void PlayerGestureStateTest::boostRestoresTheSpeed_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("boosts");
    QTest::addRow("from 1.25") << 1.25 << true << true;
    QTest::addRow("paused: nothing") << 1.0 << false << false;
    QTest::addRow("already at 2.0: nothing") << 2.0 << true << false;
}

void PlayerGestureStateTest::boostRestoresTheSpeed()
{
    QFETCH(double, speed);
    QFETCH(bool, playing);
    QFETCH(bool, boosts);
    Rig rig;
    rig.player->setSpeed(speed);
    if (!playing)
        rig.player->pause();
    rig.layer.onLongPressStart();
    QCOMPARE(rig.layer.boosting(), boosts);
    QCOMPARE(rig.player->speed(), boosts ? 2.0 : speed);
    // Also called where no boost began: ending the press must then leave the speed alone, for
    // example at 2.0.
    rig.layer.onLongPressEnd();
    QVERIFY(!rig.layer.boosting());
    QCOMPARE(rig.player->speed(), speed);
}

void PlayerGestureStateTest::verticalDragSetsTheVolume()
{
    Rig rig;
    rig.player->setVolume(0.5);
    rig.layer.onVerticalStart(400, 800);
    QCOMPARE(rig.layer.mode(), PlayerGestureState::DragMode::Volume);
    rig.layer.onVerticalUpdate(-160, 800); // up a quarter of 0.8 × the height
    QCOMPARE(rig.player->volume(), 0.75);
    QVERIFY(rig.layer.level()->hudShown());
    // Far past the lower end: 1000 of the 640 that make up the full range is more than the volume
    // has left, so it stops at 0.
    rig.layer.onVerticalUpdate(1000, 800);
    QCOMPARE(rig.player->volume(), 0.0);
    rig.layer.onVerticalEnd();
    // The level display stays for 600 ms after the drag ends, checked on both sides of the limit.
    rig.clock.advance(599);
    QVERIFY(rig.layer.level()->hudShown());
    rig.clock.advance(1);
    QVERIFY(!rig.layer.level()->hudShown());
}

void PlayerGestureStateTest::previewsOneAtATimeEndingOnTheLatest()
{
    Rig rig;
    rig.layer.setVideoPath(QStringLiteral("/v/a.mp4"));
    // A slow extractor: each frame takes a second of virtual time.
    int running = 0;
    int most = 0;
    QList<qint64> asked;
    // Stands in for the extraction and counts how many run at once. The returned bytes are the
    // position as text, so the frame on screen tells which request made it.
    rig.layer.setFrameExtractor([&](QString, qint64 positionMs) -> QCoro::Task<std::optional<QByteArray>> {
        asked.append(positionMs);
        most = qMax(most, ++running);
        // Waits on the fake clock, so an extraction stays open until the test advances by 1000.
        co_await platform::afterMs(1000, &rig.layer);
        --running;
        co_return QByteArray::number(positionMs);
    });
    rig.layer.onHorizontalStart(400, 800);
    for (int i = 0; i < 5; ++i)
        rig.layer.onHorizontalUpdate(50, 1000); // +12 s each: buckets 6, 12, 18, 24, 30
    // The first update starts an extraction at once. The targets 24, 36, 48 and 60 s arrive while
    // it runs and start nothing.
    QCOMPARE(asked, QList<qint64>{12000});
    rig.clock.advance(1000);
    // When the first frame is done, the layer goes straight to the newest target, 60 s, and the
    // ones between are never extracted.
    QCOMPARE(asked, (QList<qint64>{12000, 60000}));
    rig.clock.advance(1000);
    QCOMPARE(most, 1);
    // A bucket covers 2 s, so 60 s is bucket 30.
    QCOMPARE(rig.layer.scrub()->previewBucket(), 30);
    QCOMPARE(rig.layer.scrub()->previewFrame(), QByteArray("60000"));
    QVERIFY(!rig.layer.scrub()->previewBusy());
    // The bucket on screen is not asked for again.
    rig.layer.onHorizontalUpdate(1, 1000);
    // One pixel of 1000 is 0.24 s. The target of 60.24 s is still in bucket 30, so no third
    // request follows.
    QCOMPARE(asked.size(), 2);
}

void PlayerGestureStateTest::previewFramesRunTheEnginesFfmpeg_data()
{
    QTest::addColumn<bool>("madeByQml");
    QTest::addRow("made by QML") << true;
    QTest::addRow("made in C++") << false;
}

// A scrub's preview frame is made by the runner the layer is handed: its QML engine's (the
// program's one), or the one a C++ maker hands.
void PlayerGestureStateTest::previewFramesRunTheEnginesFfmpeg()
{
    QFETCH(bool, madeByQml);
    // Takes the place of ffmpeg: its processPath() fills once it has been started, which is how
    // the test sees that the runner was used.
    testsupport::StuckFfmpeg stuck;
    QVERIFY(stuck.isValid());
    const platform::FfmpegRunner handed(platform::FfmpegPrograms{.ffmpeg = stuck.program()});
    testsupport::FakeDesktop desktop;
    const platform::DesktopLayers layers = desktop.layers();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The layers of the fake desktop are handed on by name, with ffmpeg replaced by the runner
    // under test. This comes before the component is created, since the layer made there takes its
    // runner from the engine.
    uikit::attachTable(engine, platform::DesktopLayers{.filePicker = layers.filePicker,
                                                       .shareSheet = layers.shareSheet,
                                                       .launcher = layers.launcher,
                                                       .clipboard = layers.clipboard,
                                                       .notifier = layers.notifier,
                                                       .http = layers.http,
                                                       .lifecycle = layers.lifecycle,
                                                       .ffmpeg = handed,
                                                       .players = layers.players,
                                                       .secrets = layers.secrets});
    // Held as a QObject so that both ways of making the layer fit, and declared after the engine
    // so that it is destroyed before it.
    std::unique_ptr<QObject> made;
    if (madeByQml) {
        QQmlComponent component(&engine);
        // No extractor is set on this one; a started process therefore proves that the layer found
        // the engine's runner by itself.
        component.setData("import Corvane.Video\nPlayerGestureState {}\n", QUrl(QStringLiteral("qrc:/gestures.qml")));
        made.reset(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
    } else {
        auto inCpp = std::make_unique<PlayerGestureState>();
        // No engine made this layer, so it is given its extractor explicitly.
        inCpp->setFrameExtractor(GestureScrub::ffmpegExtractor(handed));
        made = std::move(inCpp);
    }
    auto *layer = qobject_cast<PlayerGestureState *>(made.get());
    QVERIFY(layer);
    std::shared_ptr<FakeMediaPlayer::Script> script = std::make_shared<FakeMediaPlayer::Script>();
    script->fallback.durationMs = 600000;
    std::unique_ptr<platform::VideoPlayer> player =
        FakeMediaPlayer::videoFactory(script, nullptr)(platform::MediaSource::file(QStringLiteral("/v/a.mp4")));
    testsupport::awaitTask(player->initialize());
    layer->setPlayer(player.get());
    layer->setVideoPath(QStringLiteral("/v/a.mp4"));
    layer->onHorizontalStart(400, 800);
    layer->onHorizontalUpdate(50, 1000);
    // Starting a process takes real time, hence the long limit; the wait ends as soon as the path
    // is there.
    QTRY_VERIFY_WITH_TIMEOUT(!stuck.processPath().isEmpty(), 30000);
    // The process has started but delivered no frame, so the preview must still count as busy.
    QVERIFY(layer->scrub()->previewBusy());
}

// Negative times show as zero. 187 s is 3 min 7 s; 3723 s is 1 h 2 min 3 s, where the hour appears
// without a leading zero.
void PlayerGestureStateTest::formats_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::addRow("negative") << qint64(-5000) << QStringLiteral("00:00");
    QTest::addRow("three minutes") << qint64(187000) << QStringLiteral("03:07");
    QTest::addRow("an hour") << qint64(3723000) << QStringLiteral("1:02:03");
}

void PlayerGestureStateTest::formats()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(PlayerGestureState::fmt(ms), text);
}

QTEST_GUILESS_MAIN(PlayerGestureStateTest)
#include "playergesturestatetest.moc"
