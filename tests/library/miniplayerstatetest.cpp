/*
 * Drives the mini player bar, the swipeable now-playing bar and the draggable home pill against a
 * fake engine, then checks both what they report and what the engine did. A test usually loads a
 * three-entry playlist through playThree, builds a state object, calls one of its gestures or
 * buttons, and lets the engine catch up with run(0) before reading results. The state objects find
 * the engine by themselves, so it has to be started before they are built. Dismissal from the main
 * navigation is shared through the MiniPlayerLink singleton. Geometry, seek and progress
 * arithmetic is checked with data rows, partly through static functions that need no playback.
 */
#include "audio/fakeaudioengine.h"
#include "library/miniplayerstate.h"
#include "platform/appnavigator.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using library::DraggableHomeAudioPillState;
using library::MiniPlayerLink;
using library::MiniPlayerState;
using library::NowPlayingBarState;

// The mini player's and the home pill's states over the engine on scripted players (virtual
// time), fed the gestures' offsets and velocities.
class MiniPlayerStateTest : public QObject, private testsupport::FakeAudioEngine {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and again for each data row, so rows can't
    // inherit playback from one another. The link is a process-wide singleton that outlives the
    // engine, so its flag is reset here; otherwise closeInTheNavigationIsFinal would leave the
    // navigation bar hidden for later tests.
    void init()
    {
        startEngine(QStringLiteral("miniplayer"));
        MiniPlayerLink::instance().setMainNavDismissed(false);
    }
    void cleanup() { stopEngine(); }
    void nothingBeforeALoad();
    void titles();
    void swipes_data();
    void swipes();
    void closeOnTheLibraryPageStopsAndStays();
    void swipeDownHidesUntilAnotherItem();
    void closeInTheNavigationIsFinal();
    void opensThePlayerOnThePlayback();
    void pillGeometry_data();
    void pillGeometry();
    void pillDragAndFling_data();
    void pillDragAndFling();
    void pillExpandAtTheTop();
    void pillTapSeeks_data();
    void pillTapSeeks();
    void progress_data();
    void progress();
    void queueButtons();

private:
    // Starts a playlist of three entries at the given index and returns the paths in queue order,
    // so a test can compare against them or play the same list again. Three entries give one with
    // neighbours on both sides (index 1) and one at either end (0 and 2).
    QStringList playThree(int index)
    {
        const QStringList files{file(QStringLiteral("Alpha - One.mp3")), file(QStringLiteral("b.mp3")),
                                file(QStringLiteral("c.mp3"))};
        m_manager->runner().playPlaylist(files, index);
        run(0);
        return files;
    }
};

void MiniPlayerStateTest::nothingBeforeALoad()
{
    MiniPlayerState library;
    MiniPlayerState nav;
    // The other instance keeps the default placement, which the tests treat as the library page.
    nav.setInMainNavigation(true);
    QVERIFY(library.hasEngine());
    QVERIFY(!library.shown());
    QVERIFY(!nav.shown());
    QSignalSpy shown(&library, &MiniPlayerState::visibilityChanged);
    playThree(0);
    QVERIFY(!shown.isEmpty());
    QVERIFY(library.shown());
    QVERIFY(nav.shown());
    // After a stop the engine keeps its item: the bar stays.
    m_manager->stop();
    run(0);
    QVERIFY(library.shown());
}

void MiniPlayerStateTest::titles()
{
    // The tags carry a title but an empty artist, so the bar must show the title alone and leave
    // the artist blank.
    m_tags.insert(m_dir + QStringLiteral("/a.mp3"), audio::AudioMetadata{.title = QStringLiteral("Song"), .artist = {}, .picture = {}, .durationMs = {}});
    m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3"))}, 0);
    run(0);
    NowPlayingBarState bar;
    QCOMPARE(bar.title(), QStringLiteral("Song"));
    QCOMPARE(bar.artist(), QString());
    // An ftp address is refused and becomes an empty string, while an https one passes through
    // unchanged.
    QCOMPARE(NowPlayingBarState::artAddress(QStringLiteral("ftp://host/a.png")), QString());
    QCOMPARE(NowPlayingBarState::artAddress(QStringLiteral("https://host/a.png")), QStringLiteral("https://host/a.png"));
}

// Distance is signed, positive to the right, and right means the previous entry. Either enough
// distance or enough speed triggers a skip: 60 px at rest is enough, 40 px at 300 px/s is not.
// When there is net movement its sign picks the direction and the velocity counts only by size, so
// +30 px at -700 px/s goes from entry 1 to 0. The ends of the queue do not wrap.
void MiniPlayerStateTest::swipes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<int>("after");
    QTest::addRow("30 px right released at 700 px/s leftwards goes back") << 1 << 30.0 << -700.0 << 0;
    QTest::addRow("a short slow swipe does nothing") << 1 << -40.0 << -300.0 << 1;
    QTest::addRow("a long left swipe goes on") << 1 << -60.0 << 0.0 << 2;
    QTest::addRow("a fast flick with no net movement goes back") << 1 << 0.0 << 900.0 << 0;
    QTest::addRow("left on the last entry does nothing") << 2 << -80.0 << -900.0 << 2;
    QTest::addRow("right on the first entry does nothing") << 0 << 80.0 << 900.0 << 0;
}

void MiniPlayerStateTest::swipes()
{
    QFETCH(int, index);
    QFETCH(double, distance);
    QFETCH(double, velocity);
    QFETCH(int, after);
    playThree(index);
    NowPlayingBarState bar;
    // The return value tells whether the swipe led to a skip, so it must be false exactly when the
    // row expects the index to stay.
    QCOMPARE(bar.finishSwipe(distance, velocity), after != index);
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), after);
}

// Outside the main navigation, close stops the engine but leaves the bar visible and the shared
// dismissal flag untouched. The item stays loaded, which is why togglePlayPause can start it again
// without a new playlist.
void MiniPlayerStateTest::closeOnTheLibraryPageStopsAndStays()
{
    playThree(0);
    QVERIFY(m_manager->playing());
    MiniPlayerState bar;
    bar.close();
    run(0);
    QVERIFY(!m_manager->playing());
    QVERIFY(m_manager->session().stopRequested);
    QVERIFY(bar.shown());
    QVERIFY(!bar.playing());
    QVERIFY(!MiniPlayerLink::instance().mainNavDismissed());
    bar.togglePlayPause();
    run(0);
    QVERIFY(m_manager->playing());
}

// Unlike close on the library page, dismiss both stops playback and hides the bar. The hiding is
// tied to the item that was current, not to playback, so starting entry 0 again plays with no bar
// and entry 1 brings it back.
void MiniPlayerStateTest::swipeDownHidesUntilAnotherItem()
{
    const QStringList files = playThree(0);
    MiniPlayerState bar;
    bar.dismiss();
    run(0);
    QVERIFY(!bar.shown());
    QVERIFY(!m_manager->playing());
    // The same item again keeps it away; another one brings it back.
    m_manager->runner().playPlaylist(files, 0);
    run(0);
    QVERIFY(m_manager->playing());
    QVERIFY(!bar.shown());
    m_manager->runner().playPlaylist(files, 1);
    run(0);
    QVERIFY(bar.shown());
}

// In the main navigation, close only hides: playback continues and the library bar is unaffected.
// The dismissal lives in the shared link rather than in the instance, so neither a different item
// nor a newly built navigation bar undoes it.
void MiniPlayerStateTest::closeInTheNavigationIsFinal()
{
    const QStringList files = playThree(0);
    MiniPlayerState nav;
    nav.setInMainNavigation(true);
    MiniPlayerState library;
    nav.close();
    run(0);
    QVERIFY(MiniPlayerLink::instance().mainNavDismissed());
    QVERIFY(!nav.shown());
    QVERIFY(m_manager->playing()); // playback goes on
    QVERIFY(library.shown());
    m_manager->runner().playPlaylist(files, 2);
    run(0);
    QVERIFY(!nav.shown());
    MiniPlayerState later;
    later.setInMainNavigation(true);
    QVERIFY(!later.shown());
}

void MiniPlayerStateTest::opensThePlayerOnThePlayback()
{
    const QStringList files = playThree(1);
    platform::AppNavigator::instance().registerRoute(platform::Routes::audioPlayer, QUrl(QStringLiteral("qrc:/player.qml")));
    // The push is read straight after openFullPlayer without a run(0), so the signal has to be
    // emitted during the call. Its second argument holds the page properties.
    QSignalSpy pushes(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
    NowPlayingBarState bar;
    main().clearCalls();
    bar.openFullPlayer();
    QCOMPARE(pushes.size(), 1);
    const QVariantMap props = pushes.at(0).at(1).toMap();
    QCOMPARE(props.value(QStringLiteral("file")).toString(), files.at(1));
    QCOMPARE(props.value(QStringLiteral("playlist")).toStringList(), files);
    QCOMPARE(props.value(QStringLiteral("initialIndex")).toInt(), 1);
    // Opening the full player hands over the current playlist and index without sending the main
    // player any command, so what is playing is not reloaded.
    QCOMPARE(main().calls(), QStringList());
}

// The pill takes 0.86 of the window width up to 390, and in the two narrowest rows the window less
// 24. rangeX is half the leftover width less 8: (1000 - 390) / 2 - 8 = 297. rangeY is the window
// height less the pill height and 150: 700 - 88 - 150 = 462, or 412 when expanded to 138. At a
// height of 200 that would be -38, so it is held at 0.
void MiniPlayerStateTest::pillGeometry_data()
{
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("rangeX");
    QTest::addColumn<double>("rangeY");
    QTest::addRow("1000 by 700") << 1000.0 << 700.0 << false << 390.0 << 297.0 << 462.0;
    QTest::addRow("1000 by 700 expanded") << 1000.0 << 700.0 << true << 390.0 << 297.0 << 412.0;
    QTest::addRow("400 wide") << 400.0 << 700.0 << false << 344.0 << 20.0 << 462.0;
    QTest::addRow("300 wide") << 300.0 << 700.0 << false << 276.0 << 4.0 << 462.0;
    QTest::addRow("too small to move") << 250.0 << 200.0 << false << 226.0 << 4.0 << 0.0;
}

void MiniPlayerStateTest::pillGeometry()
{
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(bool, expanded);
    QFETCH(double, width);
    QFETCH(double, rangeX);
    QFETCH(double, rangeY);
    DraggableHomeAudioPillState pill;
    pill.setWindowWidth(w);
    pill.setWindowHeight(h);
    if (expanded)
        pill.toggleExpanded();
    QCOMPARE(pill.pillWidth(), width);
    QCOMPARE(pill.pillHeight(), expanded ? 138.0 : 88.0);
    QCOMPARE(pill.rangeX(), rangeX);
    QCOMPARE(pill.rangeY(), rangeY);
}

// Offsets are measured from the home position, with x running from -297 to 297 and y from -462 to
// 0, since the pill can only move up from home. On release, x snaps to an edge once it is past
// 0.45 of the range (133.65 here), which 140 exceeds and 120 does not. A fast fling snaps towards
// the fling instead, even from the opposite side. y is never snapped.
void MiniPlayerStateTest::pillDragAndFling_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addRow("to 120, slowly: stays") << 120.0 << -50.0 << 100.0 << 120.0 << -50.0;
    QTest::addRow("to 120, flung left: snaps to the left edge") << 120.0 << -50.0 << -600.0 << -297.0 << -50.0;
    QTest::addRow("past 0.45 of the range: snaps to its side") << -140.0 << 0.0 << 0.0 << -297.0 << 0.0;
    QTest::addRow("far beyond the edge stops at the range") << 5000.0 << -5000.0 << 0.0 << 297.0 << -462.0;
    QTest::addRow("downwards from home does not move") << 0.0 << 200.0 << 0.0 << 0.0 << 0.0;
}

void MiniPlayerStateTest::pillDragAndFling()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, velocity);
    QFETCH(double, x);
    QFETCH(double, y);
    DraggableHomeAudioPillState pill;
    pill.setWindowWidth(1000);
    pill.setWindowHeight(700);
    // In small steps, as a pan reports them.
    for (int i = 0; i < 10; ++i)
        pill.drag(dx / 10, dy / 10);
    pill.finishDrag(velocity);
    QCOMPARE(pill.offsetX(), x);
    QCOMPARE(pill.offsetY(), y);
}

// Expanding makes the pill 50 taller and the vertical range 50 shorter, so a pill at the top is
// moved from -462 to -412. That corrected offset is stored, so collapsing does not return it to
// -462. A narrower window works differently: it limits only the reported offset and keeps the
// stored one.
void MiniPlayerStateTest::pillExpandAtTheTop()
{
    DraggableHomeAudioPillState pill;
    pill.setWindowWidth(1000);
    pill.setWindowHeight(700);
    pill.drag(0, -1000);
    QCOMPARE(pill.offsetY(), -462.0);
    pill.toggleExpanded();
    QCOMPARE(pill.offsetY(), -412.0);
    pill.toggleExpanded();
    QCOMPARE(pill.offsetY(), -412.0);
    // A smaller window pushes the pill in; the stored place comes back when it grows.
    pill.drag(200, 0);
    pill.setWindowWidth(420);
    QCOMPARE(pill.offsetX(), 21.4); // (420 - 0.86 × 420) / 2 − 8
    pill.setWindowWidth(1000);
    QCOMPARE(pill.offsetX(), 200.0);
}

// The target is the tapped fraction of the width times the duration, held between 0 and the
// duration: 150 / 300 × 180000 = 90000. A zero width or duration yields no value. Since real
// targets are never negative, -1 can stand for that in the rows.
void MiniPlayerStateTest::pillTapSeeks_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("target"); // -1: no seek
    QTest::addRow("the middle of three minutes") << 150.0 << 300.0 << qint64(180000) << qint64(90000);
    QTest::addRow("left of the line") << -20.0 << 300.0 << qint64(180000) << qint64(0);
    QTest::addRow("right of the line") << 400.0 << 300.0 << qint64(180000) << qint64(180000);
    QTest::addRow("no width") << 10.0 << 0.0 << qint64(180000) << qint64(-1);
    QTest::addRow("no duration") << 10.0 << 300.0 << qint64(0) << qint64(-1);
}

void MiniPlayerStateTest::pillTapSeeks()
{
    QFETCH(double, x);
    QFETCH(double, width);
    QFETCH(qint64, duration);
    QFETCH(qint64, target);
    const std::optional<qint64> got = NowPlayingBarState::seekTargetFor(x, width, duration);
    QCOMPARE(got.value_or(-1), target);
    // The engine part plays an item with its own three-minute length, so the zero-duration row has
    // nothing to check there.
    if (duration == 0)
        return;
    // Through the engine: a tap at the middle of a 3-minute item.
    playThree(0);
    NowPlayingBarState bar;
    bar.seekAt(x, width);
    run(0);
    if (target >= 0)
        QCOMPARE(m_manager->position(), target);
    else
        QCOMPARE(m_manager->position(), qint64(0));
}

// The fraction is held between 0 and 1: 270000 / 180000 would be 1.5 but draws as 1.0. A zero
// duration gives 0 instead of a division by zero.
void MiniPlayerStateTest::progress_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<double>("progress");
    QTest::addRow("half") << qint64(90000) << qint64(180000) << 0.5;
    QTest::addRow("beyond the end draws a full line") << qint64(270000) << qint64(180000) << 1.0;
    QTest::addRow("under 1 ms of duration draws an empty one") << qint64(5) << qint64(0) << 0.0;
}

void MiniPlayerStateTest::progress()
{
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(double, progress);
    QCOMPARE(NowPlayingBarState::progressOf(position, duration), progress);
}

void MiniPlayerStateTest::queueButtons()
{
    playThree(0);
    NowPlayingBarState bar;
    QVERIFY(!bar.canPrevious());
    QVERIFY(bar.canNext());
    m_manager->modes().cycleRepeatMode(); // repeat all does not enable next on the last entry
    m_manager->runner().skipToIndex(2);
    run(0);
    QVERIFY(bar.canPrevious());
    QVERIFY(!bar.canNext());
    // The spy is attached after the first repeat change, so it counts just the shuffle toggle and
    // the second repeat step, one signal for each. That second step moves from repeat all to
    // repeat one.
    QSignalSpy modes(&bar, &NowPlayingBarState::modesChanged);
    bar.toggleShuffle();
    QVERIFY(bar.shuffleEnabled());
    bar.cycleRepeatMode();
    QCOMPARE(bar.repeatMode(), int(audio::AudioRepeatMode::One));
    QCOMPARE(modes.size(), 2);
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(MiniPlayerStateTest)
#include "miniplayerstatetest.moc"
