/*
 * Moves a FakeClock by exact steps and checks what ViewerControls shows before and after them, so
 * no test waits in real time. The clock is not handed to the controls: the timed tests declare it
 * first, so it exists when they are built and outlives them. The aspect and speed tests need no
 * clock and pass an empty function where the others say whether hiding is allowed.
 */
#include "platform/clock.h"
#include "video/viewercontrols.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::video::ViewerControls;

// The media viewer's controls in virtual time: the hide timer, the lock and its hint, the aspect
// modes and the speed.
class ViewerControlsTest : public QObject {
    Q_OBJECT
private slots:
    void hideTimer_data();
    void hideTimer();
    void lockKeepsThemHidden();
    void aspectModesGoRound();
    void speed_data();
    void speed();
};

void ViewerControlsTest::hideTimer_data()
{
    QTest::addColumn<bool>("mayHide");
    QTest::addColumn<bool>("touchedHalfway");
    // Counted from startHideTimer(); -1 stands for controls that stay.
    QTest::addColumn<qint64>("hiddenAfterMs");
    QTest::addRow("a video page hides them") << true << false << qint64(ViewerControls::kHideMs);
    // The touch at half of kHideMs starts a full wait, so hiding comes at one and a half times
    // kHideMs.
    QTest::addRow("a touch starts the wait again") << true << true << qint64(ViewerControls::kHideMs + ViewerControls::kHideMs / 2);
    QTest::addRow("an image page keeps them") << false << false << qint64(-1);
}

void ViewerControlsTest::hideTimer()
{
    QFETCH(bool, mayHide);
    QFETCH(bool, touchedHalfway);
    QFETCH(qint64, hiddenAfterMs);
    platform::FakeClock clock;
    ViewerControls controls([mayHide] { return mayHide; });
    controls.startHideTimer();
    if (touchedHalfway) {
        clock.advance(ViewerControls::kHideMs / 2);
        controls.show();
    }
    const qint64 waited = touchedHalfway ? ViewerControls::kHideMs / 2 : 0;
    // For -1 ten full waits pass without hiding. With a touch, kHideMs / 2 has gone by already, so
    // the step below is a full kHideMs less 1 ms, and the last millisecond must make the
    // difference.
    const qint64 due = hiddenAfterMs < 0 ? 10 * ViewerControls::kHideMs : hiddenAfterMs;
    clock.advance(due - waited - 1);
    QVERIFY(controls.visible());
    clock.advance(1);
    QCOMPARE(controls.visible(), hiddenAfterMs < 0);
}

void ViewerControlsTest::lockKeepsThemHidden()
{
    platform::FakeClock clock;
    ViewerControls controls([] { return true; });
    QSignalSpy locks(&controls, &ViewerControls::lockChanged);
    controls.startHideTimer();
    // Locking hides the controls at once, with no time passed on the clock.
    controls.toggleLock();
    QVERIFY(controls.locked());
    QVERIFY(!controls.visible());
    // A touch while locked: the hint, never the controls.
    controls.show();
    QVERIFY(!controls.visible());
    QVERIFY(controls.lockHintVisible());
    clock.advance(ViewerControls::kLockHintMs);
    QVERIFY(!controls.lockHintVisible());
    QVERIFY(!controls.visible());
    // A back request unlocks once: the controls are back and hide again on their own.
    QVERIFY(controls.unlock());
    // The result tells whether there was a lock to release.
    QVERIFY(!controls.unlock());
    QVERIFY(controls.visible());
    // unlock() has started the hide timer itself; nothing here calls startHideTimer() again.
    clock.advance(ViewerControls::kHideMs);
    QVERIFY(!controls.visible());
    QCOMPARE(locks.size(), 4); // locked, hint shown, hint gone, unlocked
}

void ViewerControlsTest::aspectModesGoRound()
{
    ViewerControls controls({});
    QStringList seen;
    // Four modes and five reads, so the fifth is fit again.
    for (int i = 0; i < 5; ++i) {
        seen.append(ViewerControls::aspectModeName(controls.aspectModeIndex()));
        controls.cycleAspectMode();
    }
    QCOMPARE(seen, (QStringList{u"fit"_s, u"fill"_s, u"16:9"_s, u"4:3"_s, u"fit"_s}));
    // An index below zero wraps to the end of the list: -1 is the last mode.
    QCOMPARE(ViewerControls::aspectModeName(-1), u"4:3"_s);
}

void ViewerControlsTest::speed_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("told");
    QTest::addColumn<QString>("label");
    QTest::addRow("a new speed") << 1.5 << true << 1 << u"1.5x"_s;
    // Controls start at 1.0, so this is accepted but signals no change.
    QTest::addRow("the same speed") << 1.0 << true << 0 << u"1.0x"_s;
    QTest::addRow("zero") << 0.0 << false << 0 << u"1.0x"_s;
    QTest::addRow("backwards") << -2.0 << false << 0 << u"1.0x"_s;
}

void ViewerControlsTest::speed()
{
    QFETCH(double, speed);
    QFETCH(bool, taken);
    QFETCH(int, told);
    QFETCH(QString, label);
    ViewerControls controls({});
    QSignalSpy changes(&controls, &ViewerControls::speedChanged);
    QCOMPARE(controls.setSpeed(speed), taken);
    QCOMPARE(changes.size(), told);
    QCOMPARE(ViewerControls::speedLabel(controls.speed()), label);
}

QTEST_GUILESS_MAIN(ViewerControlsTest)
#include "viewercontrolstest.moc"
