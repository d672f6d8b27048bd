#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

namespace corvane::platform {

namespace detail {
struct TimerState;
}

// A timer started through a Clock. Copies share the timer; cancel() stops it for good. A default
// handle refers to no timer. Dropping the handle does not cancel the timer. Use it on the thread
// of the timer's context object.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<detail::TimerState> state)
        : m_state(std::move(state))
    {
    }

    void cancel();
    // Neither fired nor cancelled yet, and its context object is still alive.
    bool isActive() const;

private:
    std::shared_ptr<detail::TimerState> m_state;
};

// The time source of every time window, time-out and back-off in the program, so tests can run them
// in virtual time. The composition root keeps the steady clock; tests install a FakeClock.
// Timers run their callback on the context object's thread and die with the context object.
class Clock {
public:
    virtual ~Clock();

    // The installed clock (the steady clock until something else is installed).
    static Clock &instance();
    // Installs a clock (nullptr: back to the steady clock). A clock uninstalls itself when destroyed.
    static void setInstance(Clock *clock);

    // Milliseconds of a monotonic clock: only differences mean anything.
    virtual qint64 nowMs() const = 0;
    // Wall-clock time (UTC), for time stamps shown or stored; never for measuring intervals.
    virtual QDateTime now() const = 0;

    // Calls fn once, ms milliseconds from now, unless cancelled or context is destroyed first.
    virtual TimerHandle singleShot(qint64 ms, QObject *context, std::function<void()> fn) = 0;
};

// The real clock: std::chrono::steady_clock, the system wall clock and QTimer.
class SteadyClock : public Clock {
public:
    qint64 nowMs() const override;
    QDateTime now() const override;
    TimerHandle singleShot(qint64 ms, QObject *context, std::function<void()> fn) override;
};

// Virtual time for tests: time stands still until advance() moves it, firing the timers that fall
// due in order of their due time (equal times: in the order they were started).
class FakeClock : public Clock {
public:
    // Installs itself as Clock::instance() when install is true.
    explicit FakeClock(bool install = true);
    ~FakeClock() override;

    qint64 nowMs() const override { return m_nowMs; }
    QDateTime now() const override;
    TimerHandle singleShot(qint64 ms, QObject *context, std::function<void()> fn) override;

    // Moves time forward by ms, firing every timer due up to then, including those that the fired
    // callbacks start within that span. Each callback sees nowMs() equal to its due time.
    void advance(qint64 ms);
    void setWallTime(const QDateTime &time);
    // Timers not yet fired or cancelled.
    int pendingTimers() const;
    // Time until the next pending timer is due (-1 when there is none).
    qint64 msToNextTimer() const;

private:
    void dropDead();

    qint64 m_nowMs = 0;
    QDateTime m_wallAtZero;
    quint64 m_sequence = 0;
    std::map<std::pair<qint64, quint64>, std::shared_ptr<detail::TimerState>> m_timers;
};

} // namespace corvane::platform
