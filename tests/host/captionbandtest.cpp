/*
 * Plays presses, moves, releases and double-clicks on a CaptionBand, then checks the action it
 * returns and what happened to a FakeWindowControl, which lists the calls made and keeps a
 * rectangle. The band remembers the press between calls, so the order of events matters. It works
 * with the same PseudoMaximize object as the test, so a toggle made by either is seen by both.
 */
#include "fakewindowcontrol.h"
#include "host/captionband.h"

#include <QTest>

using namespace corvane::host;
using corvane::host::test::FakeWindowControl;
using Action = CaptionBand::Action;
using namespace Qt::StringLiterals;

// Lets the enum be a column of test data. The macro must stand outside any namespace and before
// the type is first used that way.
Q_DECLARE_METATYPE(corvane::host::CaptionBand::Action)

class CaptionBandTest : public QObject {
    Q_OBJECT
private slots:
    void buttonPresses_data();
    void buttonPresses();
    void clickWithoutDragDoesNotMove();
    void dragMovesWindow();
    void dragPrefersWindowManager();
    void dragRestoresPseudoMaximized();
    void releaseEndsDrag();
    void doubleClick();
    void toggleTwiceRestoresExactly();
    void toggleSystemMaximized();
    void toggleWithoutWorkAreaDoesNothing();
};

namespace {
constexpr int kWidth = 1280;
constexpr int kThreshold = 4;
// The fake window starts with its corner at (10, 10), so a point in it lies that much further on
// the screen.
QPoint global(QPoint local) { return local + QPoint(10, 10); }
} // namespace

void CaptionBandTest::buttonPresses_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("calls");
    // In a window 1280 wide the three buttons are hit 10, 80 and 140 pixels from the right edge.
    QTest::addRow("close") << QPoint(1270, 5) << Action::Consumed << QStringList{u"close"_s};
    // Maximising sets the geometry and does not ask the system for its maximised state.
    QTest::addRow("maximise") << QPoint(1200, 5) << Action::Consumed << QStringList{u"setGeometry"_s};
    QTest::addRow("minimise") << QPoint(1140, 5) << Action::Consumed << QStringList{u"minimize"_s};
    QTest::addRow("band reaches the content") << QPoint(600, 5) << Action::PassOn << QStringList{};
    // The same x as the close button, but too low to hit it.
    QTest::addRow("below the band") << QPoint(1270, 60) << Action::PassOn << QStringList{};
}

void CaptionBandTest::buttonPresses()
{
    QFETCH(QPoint, point);
    QFETCH(Action, action);
    QFETCH(QStringList, calls);
    FakeWindowControl window;
    PseudoMaximize maximize;
    CaptionBand band(window, maximize, kThreshold);
    QCOMPARE(band.press(point, global(point), kWidth), action);
    QCOMPARE(window.calls, calls);
}

void CaptionBandTest::clickWithoutDragDoesNotMove()
{
    FakeWindowControl window;
    PseudoMaximize maximize;
    CaptionBand band(window, maximize, kThreshold);
    QCOMPARE(band.press({600, 5}, {610, 15}, kWidth), Action::PassOn);
    // The pointer has moved 3 across and 2 down. Each is below the threshold of 4, and their sum
    // of 5 does not start a drag.
    QCOMPARE(band.move({613, 17}, true), Action::PassOn);
    QCOMPARE(band.release(), Action::PassOn);
    QCOMPARE(window.rect, QRect(10, 10, 1280, 720));
    QVERIFY(window.calls.isEmpty());
}

void CaptionBandTest::dragMovesWindow()
{
    FakeWindowControl window;
    PseudoMaximize maximize;
    CaptionBand band(window, maximize, kThreshold);
    band.press({600, 5}, {610, 15}, kWidth);
    // The pointer is (30, 20) away from the press, so the corner goes from (10, 10) to (40, 30).
    QCOMPARE(band.move({640, 35}, true), Action::Consumed);
    QCOMPARE(window.rect, QRect(40, 30, 1280, 720));
    // Now it is (40, 5) away from the press, which puts the corner at (50, 15).
    QCOMPARE(band.move({650, 20}, true), Action::Consumed);
    QCOMPARE(window.rect, QRect(50, 15, 1280, 720));
    // The button was released where the window cannot see it.
    QCOMPARE(band.move({700, 20}, false), Action::PassOn);
    QVERIFY(!band.isDragging());
    QCOMPARE(window.rect.topLeft(), QPoint(50, 15));
}

void CaptionBandTest::dragPrefersWindowManager()
{
    FakeWindowControl window;
    window.systemMoveAvailable = true;
    PseudoMaximize maximize;
    CaptionBand band(window, maximize, kThreshold);
    band.press({600, 5}, {610, 15}, kWidth);
    QCOMPARE(band.move({640, 35}, true), Action::Consumed);
    // Once the window manager takes the move, the band must not set the geometry itself, so the
    // rectangle stays put.
    QCOMPARE(window.calls, QStringList{u"startSystemMove"_s});
    QCOMPARE(window.rect.topLeft(), QPoint(10, 10));
}

void CaptionBandTest::dragRestoresPseudoMaximized()
{
    FakeWindowControl window;
    PseudoMaximize maximize;
    CaptionBand band(window, maximize, kThreshold);
    maximize.toggle(window);
    QCOMPARE(window.rect, window.work);
    // The window now fills the work area, so the width is 1920 and the local and global points are
    // the same.
    band.press({600, 5}, {600, 5}, 1920);
    QCOMPARE(band.move({610, 5}, true), Action::Consumed);
    QVERIFY(!maximize.isPseudoMaximized());
    // The restored window follows the pointer from the moment it was restored.
    QCOMPARE(window.rect, QRect(10, 10, 1280, 720));
    // Counted from (610, 5), where the window was restored, the pointer has gone (20, 20), so the
    // corner moves from (10, 10) to (30, 30).
    band.move({630, 25}, true);
    QCOMPARE(window.rect, QRect(30, 30, 1280, 720));
}

void CaptionBandTest::releaseEndsDrag()
{
    FakeWindowControl window;
    PseudoMaximize maximize;
    CaptionBand band(window, maximize, kThreshold);
    band.press({600, 5}, {610, 15}, kWidth);
    band.move({640, 35}, true);
    band.release();
    // The button is given as held, yet nothing moves: after a release only a new press can start a
    // drag.
    QCOMPARE(band.move({700, 90}, true), Action::PassOn);
    QCOMPARE(window.rect.topLeft(), QPoint(40, 30));
}

void CaptionBandTest::doubleClick()
{
    FakeWindowControl window;
    PseudoMaximize maximize;
    CaptionBand band(window, maximize, kThreshold);
    // On the band: the second press and the double-click are the host's, and the window toggles.
    band.press({600, 5}, {610, 15}, kWidth);
    band.release();
    // The last argument marks this as the second press of a double-click.
    QCOMPARE(band.press({600, 5}, {610, 15}, kWidth, true), Action::Consumed);
    QCOMPARE(band.doubleClick({600, 5}, kWidth), Action::Consumed);
    QVERIFY(maximize.isPseudoMaximized());
    // On a button: the first press acts once, the second goes to the content.
    window.calls.clear();
    band.press({1140, 5}, {1150, 15}, kWidth);
    QCOMPARE(band.press({1140, 5}, {1150, 15}, kWidth, true), Action::PassOn);
    QCOMPARE(band.doubleClick({1140, 5}, kWidth), Action::PassOn);
    // Two presses and a double-click on the button minimise the window once.
    QCOMPARE(window.calls, QStringList{u"minimize"_s});
}

void CaptionBandTest::toggleTwiceRestoresExactly()
{
    FakeWindowControl window;
    // Differs from the fake's starting rectangle, so a restore to some fixed size would not pass.
    window.rect = QRect(123, 45, 900, 600);
    PseudoMaximize maximize;
    maximize.toggle(window);
    QCOMPARE(window.rect, window.work);
    QVERIFY(maximize.isPseudoMaximized());
    maximize.toggle(window);
    QCOMPARE(window.rect, QRect(123, 45, 900, 600));
    QVERIFY(!maximize.isPseudoMaximized());
    // The saved rectangle outlives the restore, so having one does not mean that the window is
    // maximised.
    QVERIFY(maximize.hasSavedRect());
}

void CaptionBandTest::toggleSystemMaximized()
{
    FakeWindowControl window;
    window.systemMaximized = true;
    PseudoMaximize maximize;
    maximize.toggle(window);
    // A window maximised by the system is only brought back to normal. The same toggle does not
    // stretch it over the work area.
    QCOMPARE(window.calls, QStringList{u"showNormal"_s});
    QVERIFY(!maximize.isPseudoMaximized());
}

void CaptionBandTest::toggleWithoutWorkAreaDoesNothing()
{
    FakeWindowControl window;
    window.workReadable = false;
    PseudoMaximize maximize;
    maximize.toggle(window);
    QVERIFY(window.calls.isEmpty());
    // Without a work area there is no size to go to, so the state must stay as it was too.
    // Otherwise the next toggle would try to restore a window that never changed.
    QVERIFY(!maximize.isPseudoMaximized());
}

QTEST_GUILESS_MAIN(CaptionBandTest)
#include "captionbandtest.moc"
