/*
 * Checks two state classes without drawing anything: a smoothed playback position and a waveform
 * seek bar. The first takes player events in microseconds, fills the gaps between them from a fake
 * clock on each tick, and shows milliseconds. The second turns touches into fractions of its
 * width; a drag only previews until commitSeek() sends the seek, whereas a tap seeks at once. The
 * rest covers the bar shapes drawn from a path, the turning phase and the colours.
 */
#include "library/waveformseekbar.h"
#include "platform/clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using library::SmoothProgressState;
using library::WaveformSeekBarState;

// The player's smoothed position in virtual time, and the waveform seek bar's gestures and shape.
class WaveformSeekBarTest : public QObject {
    Q_OBJECT
private slots:
    void staleEventsAfterAnIndexChange_data();
    void staleEventsAfterAnIndexChange();
    void interpolatesAndSnapsBack();
    void durationBoundsThePosition();
    void tapSeeksOnTouch();
    void dragPreviewsAndSeeksOnRelease();
    void cancelledDragDoesNotSeek();
    void zeroDurationIgnoresTouches();
    void onePathOneShape();
    void phaseTurnsWhileBusy();
};

void WaveformSeekBarTest::staleEventsAfterAnIndexChange_data()
{
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<qint64>("shownMs");
    QTest::addColumn<qint64>("eventMs");
    QTest::addColumn<qint64>("expectedMs");
    // Both limits are only just met: 1399 ms is inside the window and 2001 ms is above 2 s, so the
    // event is taken for a leftover of the previous track.
    QTest::addRow("within 1400 ms, above 2 s: ignored") << qint64(1399) << qint64(0) << qint64(2001) << qint64(0);
    QTest::addRow("within 1400 ms, at most 2 s: taken") << qint64(500) << qint64(0) << qint64(2000) << qint64(2000);
    QTest::addRow("after 1400 ms: taken") << qint64(1400) << qint64(0) << qint64(90000) << qint64(90000);
    QTest::addRow("shown past 500 ms by a seek: taken") << qint64(200) << qint64(501) << qint64(90000) << qint64(90000);
    // The limit itself doesn't count as past it. The event is dropped and the shown 500 stays.
    QTest::addRow("shown at 500 ms: still ignored") << qint64(200) << qint64(500) << qint64(90000) << qint64(500);
}

void WaveformSeekBarTest::staleEventsAfterAnIndexChange()
{
    QFETCH(qint64, afterMs);
    QFETCH(qint64, shownMs);
    QFETCH(qint64, eventMs);
    QFETCH(qint64, expectedMs);
    platform::FakeClock clock;
    SmoothProgressState smooth;
    smooth.onDuration(180000 * 1000LL);
    smooth.onPosition(120000 * 1000LL);
    // Sets the position to zero and opens the 1400 ms window in which a late event of the old
    // track can be ignored.
    smooth.onIndex();
    QCOMPARE(smooth.positionMs(), qint64(0));
    // A zero in the table means no seek was made, so the call is left out.
    if (shownMs > 0)
        smooth.setPositionImmediately(shownMs);
    clock.advance(afterMs);
    smooth.onPosition(eventMs * 1000);
    QCOMPARE(smooth.positionMs(), expectedMs);
}

void WaveformSeekBarTest::interpolatesAndSnapsBack()
{
    platform::FakeClock clock;
    SmoothProgressState smooth;
    smooth.onDuration(180000 * 1000LL);
    smooth.onPosition(10000 * 1000LL);
    QSignalSpy running(&smooth, &SmoothProgressState::runningChanged);
    smooth.onPlaying(true);
    QVERIFY(smooth.running());
    clock.advance(250);
    smooth.tick();
    // 10000 ms reported plus 250 ms of clock time, with no new player event in between.
    QCOMPARE(smooth.positionMs(), qint64(10250));
    QSignalSpy changes(&smooth, &SmoothProgressState::positionChanged);
    smooth.tick(); // no time passed: no rebuild
    QCOMPARE(changes.size(), 0);
    // Pausing snaps back to the last reported position.
    smooth.onPlaying(false);
    QCOMPARE(smooth.positionMs(), qint64(10000));
    clock.advance(1000);
    // A paused position must not move, even though a whole second has passed.
    smooth.tick();
    QCOMPARE(smooth.positionMs(), qint64(10000));
    // One signal for starting and one for stopping; the ticks in between send none.
    QCOMPARE(running.size(), 2);
}

void WaveformSeekBarTest::durationBoundsThePosition()
{
    platform::FakeClock clock;
    SmoothProgressState smooth;
    smooth.onDuration(5000 * 1000LL);
    smooth.onPosition(4900 * 1000LL);
    smooth.onPlaying(true);
    // 4900 ms plus 1000 ms would be 5900, past the 5000 ms duration.
    clock.advance(1000);
    smooth.tick();
    QCOMPARE(smooth.positionMs(), qint64(5000)); // never past a known duration
    smooth.onDuration(4000 * 1000LL);            // at or past a new duration: back to zero
    QCOMPARE(smooth.positionMs(), qint64(0));
    smooth.setPositionImmediately(-50);
    QCOMPARE(smooth.positionMs(), qint64(0));
    // Clamped to the new duration of 4000, just as the negative value was to zero.
    smooth.setPositionImmediately(9000);
    QCOMPARE(smooth.positionMs(), qint64(4000));
}

void WaveformSeekBarTest::tapSeeksOnTouch()
{
    WaveformSeekBarState bar;
    bar.setDurationMs(180000);
    QSignalSpy seeks(&bar, &WaveformSeekBarState::seekRequested);
    bar.tapAt(150, 300);
    QCOMPARE(seeks.size(), 1);
    // 150 of 300 is half the width, and half of 180000 ms is 90000.
    QCOMPARE(seeks.at(0).at(0).toDouble(), 90000.0);
    QVERIFY(!bar.previewFraction());
    bar.commitSeek(); // the release after a tap seeks nothing more
    QCOMPARE(seeks.size(), 1);
}

void WaveformSeekBarTest::dragPreviewsAndSeeksOnRelease()
{
    WaveformSeekBarState bar;
    bar.setDurationMs(100000);
    bar.setPositionMs(10000);
    QSignalSpy seeks(&bar, &WaveformSeekBarState::seekRequested);
    QSignalSpy previews(&bar, &WaveformSeekBarState::previewed);
    bar.previewSeek(50, 200);
    bar.previewSeek(-30, 200); // past the start clamps to 0
    QCOMPARE(bar.fraction(), 0.0);
    bar.previewSeek(260, 200); // past the end clamps to 1
    QCOMPARE(bar.fraction(), 1.0);
    // The two clamped moves are announced as well as the first, which was at 0.25.
    QCOMPARE(previews.size(), 3);
    QCOMPARE(seeks.size(), 0); // a preview never seeks
    bar.commitSeek();
    QCOMPARE(seeks.size(), 1);
    // The last preview decides: 1.0 of 100000 ms.
    QCOMPARE(seeks.at(0).at(0).toDouble(), 100000.0);
    // With the preview gone, the bar shows its own position again, 10000 of 100000. Seeking
    // doesn't move that position; it changes when setPositionMs() is called.
    QCOMPARE(bar.fraction(), 0.1);
}

void WaveformSeekBarTest::cancelledDragDoesNotSeek()
{
    WaveformSeekBarState bar;
    bar.setDurationMs(100000);
    QSignalSpy seeks(&bar, &WaveformSeekBarState::seekRequested);
    bar.previewSeek(100, 200);
    QCOMPARE(bar.fraction(), 0.5);
    bar.cancelSeek();
    // The release that follows a cancelled drag finds no preview, so it has nothing to seek to.
    bar.commitSeek();
    QCOMPARE(seeks.size(), 0);
    QVERIFY(!bar.previewFraction());
}

void WaveformSeekBarTest::zeroDurationIgnoresTouches()
{
    WaveformSeekBarState bar;
    // No duration has been set, so a fraction of the bar stands for no time at all.
    QSignalSpy seeks(&bar, &WaveformSeekBarState::seekRequested);
    QSignalSpy previews(&bar, &WaveformSeekBarState::previewed);
    bar.tapAt(100, 200);
    bar.previewSeek(50, 200);
    bar.commitSeek();
    bar.setDurationMs(1000);
    // This time the duration is known but the width is zero, which would otherwise mean dividing
    // by it.
    bar.tapAt(100, 0); // no laid-out size
    QCOMPARE(seeks.size(), 0);
    QCOMPARE(previews.size(), 0);
    QVERIFY(!bar.previewFraction());
    QCOMPARE(bar.fraction(), 0.0);
    QCOMPARE(WaveformSeekBarState::fractionFromDx(40, 0), 0.0);
}

void WaveformSeekBarTest::onePathOneShape()
{
    // Builds a new bar for each call, so equal heights can only come from the path and not from
    // anything kept between calls.
    const auto heights = [](const QString &path) {
        WaveformSeekBarState bar;
        bar.setSeedPath(path);
        QList<double> out;
        for (const QVariant &row : bar.bars(400, 48))
            out.append(row.toMap().value(QStringLiteral("height")).toDouble());
        return out;
    };
    const QList<double> a = heights(QStringLiteral("/music/a.mp3"));
    QCOMPARE(a.size(), WaveformSeekBarState::kBars);
    QCOMPARE(heights(QStringLiteral("/music/a.mp3")), a);
    QVERIFY(heights(QStringLiteral("/music/b.mp3")) != a);
    QCOMPARE(WaveformSeekBarState::seedOf(QStringLiteral("/music/a.mp3")), WaveformSeekBarState::seedOf(QStringLiteral("/music/a.mp3")));
    for (double h : a)
        QVERIFY(h > 0 && h <= 1);
    // The edges taper.
    QVERIFY(a.first() < WaveformSeekBarState::shape(0, WaveformSeekBarState::seedOf(QStringLiteral("/music/a.mp3"))) + 1e-9);
    // The first bar's centre at 1.3, the last at the width less 1.3.
    WaveformSeekBarState bar;
    const QVariantList rows = bar.bars(400, 48);
    // Half a bar's inset on each side keeps the outer bars inside the width: 400 less 1.3 is
    // 398.7.
    QCOMPARE(rows.first().toMap().value(QStringLiteral("x")).toDouble(), 1.3);
    QCOMPARE(rows.last().toMap().value(QStringLiteral("x")).toDouble(), 398.7);
}

void WaveformSeekBarTest::phaseTurnsWhileBusy()
{
    WaveformSeekBarState bar;
    bar.tick(1.0);
    QCOMPARE(bar.phase(), 0.0); // neither playing nor busy
    bar.setBusy(true);
    bar.tick(1.0); // the first tick only records the time
    QCOMPARE(bar.phase(), 0.0);
    bar.tick(1.5);
    // Half a second at 0.6 turns per second is 0.3 of a turn, about 1.88 radians.
    QCOMPARE(bar.phase(), 0.5 * 0.6 * 2 * M_PI);
    // Played bars are the accent; bars well ahead are the neutral colour.
    const QColor accent(Qt::red);
    // A bar exactly at the play position already counts as played. rgb() leaves out the opacity,
    // so only the colour is compared.
    QCOMPARE(WaveformSeekBarState::heatColor(0.5, 0.5, accent, true).rgb(), accent.rgb());
    QCOMPARE(WaveformSeekBarState::heatColor(0.9, 0.5, accent, true).rgb(), QColor(Qt::white).rgb());
}

QTEST_GUILESS_MAIN(WaveformSeekBarTest)
#include "waveformseekbartest.moc"
