/*
 * Tests both clocks behind the Clock interface. FakeClock stands still until advance(), which runs
 * the due callbacks before it returns, so its tests compare exact times without waiting.
 * SteadyClock runs its timers on the event loop, so its test has to wait and can only check a
 * lower bound.
 */
#include "platform/clock.h"

#include <QTest>

#include <memory>

using namespace corvane::platform;

class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void fakeClockFiresInDueOrder()
    {
        FakeClock clock;
        QObject context;
        QList<std::pair<QString, qint64>> fired;
        // The name is captured by value because the parameter is gone when the timer fires. The
        // time is read inside the callback, which shows that a callback sees its own due time and
        // not the target of the advance.
        auto record = [&](const QString &name) { return [&fired, &clock, name] { fired.append({name, clock.nowMs()}); }; };
        clock.singleShot(30, &context, record(QStringLiteral("c")));
        clock.singleShot(10, &context, record(QStringLiteral("a1")));
        clock.singleShot(20, &context, record(QStringLiteral("b")));
        clock.singleShot(10, &context, record(QStringLiteral("a2")));

        // Both timers due at 10 fire in the order they were started; b is then 20 - 15 = 5 ms
        // away.
        clock.advance(15);
        QCOMPARE(fired, (QList<std::pair<QString, qint64>>{{QStringLiteral("a1"), 10}, {QStringLiteral("a2"), 10}}));
        QCOMPARE(clock.nowMs(), 15);
        QCOMPARE(clock.pendingTimers(), 2);
        QCOMPARE(clock.msToNextTimer(), 5);

        clock.advance(100);
        QCOMPARE(fired.size(), 4);
        QCOMPARE(fired.at(2), std::make_pair(QStringLiteral("b"), qint64(20)));
        QCOMPARE(fired.at(3), std::make_pair(QStringLiteral("c"), qint64(30)));
        QCOMPARE(clock.nowMs(), 115);
        QCOMPARE(clock.msToNextTimer(), -1);
    }

    void timersStartedByCallbacksFireWithinTheSameAdvance()
    {
        FakeClock clock;
        QObject context;
        QList<qint64> times;
        // A std::function, because the callback has to name itself to start its successor.
        std::function<void()> again = [&] {
            times.append(clock.nowMs());
            clock.singleShot(10, &context, again);
        };
        clock.singleShot(10, &context, again);
        // The callbacks at 10, 20 and 30 each start the next timer; the one due at 40 lies past 35
        // and stays pending.
        clock.advance(35);
        QCOMPARE(times, (QList<qint64>{10, 20, 30}));
        QCOMPARE(clock.pendingTimers(), 1);
    }

    void zeroDelayFiresOnAdvanceOfZero()
    {
        FakeClock clock;
        bool fired = false;
        clock.singleShot(0, nullptr, [&] { fired = true; });
        // Even with no delay the callback does not run inside singleShot(), so a caller can finish
        // its own work first.
        QVERIFY(!fired);
        clock.advance(0);
        QVERIFY(fired);
    }

    void cancelledAndOrphanedTimersNeverFire()
    {
        FakeClock clock;
        auto context = std::make_unique<QObject>();
        int fired = 0;
        TimerHandle cancelled = clock.singleShot(5, context.get(), [&] { ++fired; });
        TimerHandle orphaned = clock.singleShot(5, context.get(), [&] { ++fired; });
        // Copies of a handle refer to the same timer, so cancelling the copy also ends the
        // original.
        TimerHandle copy = cancelled;
        copy.cancel();
        QVERIFY(!cancelled.isActive());
        QVERIFY(orphaned.isActive());
        // Destroying the context object ends its timers, so a callback cannot run on behalf of a
        // dead object.
        context.reset();
        QVERIFY(!orphaned.isActive());
        clock.advance(10);
        QCOMPARE(fired, 0);
        QVERIFY(!TimerHandle().isActive());
    }

    void wallClockFollowsVirtualTime()
    {
        FakeClock clock;
        const QDateTime start(QDate(2030, 5, 1), QTime(8, 0), Qt::UTC);
        clock.setWallTime(start);
        clock.advance(1500);
        QCOMPARE(clock.now(), start.addMSecs(1500));
    }

    void installedClockIsTheInstanceUntilDestroyed()
    {
        {
            FakeClock clock;
            QCOMPARE(&Clock::instance(), static_cast<Clock *>(&clock));
        }
        QVERIFY(dynamic_cast<SteadyClock *>(&Clock::instance()));
    }

    void steadyClockTimersRunOnTheEventLoop()
    {
        SteadyClock clock;
        QObject context;
        bool cancelledFired = false;
        bool fired = false;
        const qint64 start = clock.nowMs();
        // Due well before the 20 ms timer, so a failed cancel would normally have shown by the
        // time that one fires.
        TimerHandle cancelled = clock.singleShot(1, &context, [&] { cancelledFired = true; });
        cancelled.cancel();
        clock.singleShot(20, &context, [&] { fired = true; });
        QTRY_VERIFY(fired);
        QVERIFY(!cancelledFired);
        QVERIFY(clock.nowMs() - start >= 20);
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "clocktest.moc"
