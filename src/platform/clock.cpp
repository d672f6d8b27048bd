/*
 * Tells the time and runs one-shot callbacks, either on the machine's steady clock and Qt's timers
 * or on a number that tests move by hand. singleShot() wraps the callback in a TimerState shared
 * by the timer and the returned TimerHandle, so cancelling marks that state and a timer that still
 * fires finds it dead. Clock::instance() gives the installed clock, else a steady one built on
 * first use.
 */
#include "platform/clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <limits>

namespace corvane::platform {

namespace detail {
struct TimerState {
    QPointer<QObject> context;
    // A null QPointer alone can't tell a destroyed context from one never given, and only the
    // first makes the timer dead.
    bool hasContext = false;
    bool done = false;
    std::function<void()> fn;

    bool alive() const { return !done && (!hasContext || context); }
    void fire()
    {
        if (!alive())
            return;
        // Marked done and moved out before the call, so the callback may cancel its own handle
        // without destroying the function that is running.
        done = true;
        auto call = std::move(fn);
        fn = nullptr;
        call();
    }
};
} // namespace detail

namespace {
Clock *g_clock = nullptr;

std::shared_ptr<detail::TimerState> makeState(QObject *context, std::function<void()> fn)
{
    auto state = std::make_shared<detail::TimerState>();
    state->context = context;
    state->hasContext = context != nullptr;
    state->fn = std::move(fn);
    return state;
}
} // namespace

void TimerHandle::cancel()
{
    if (!m_state)
        return;
    m_state->done = true;
    m_state->fn = nullptr;
}

bool TimerHandle::isActive() const { return m_state && m_state->alive(); }

Clock::~Clock()
{
    // Destroying a clock that is not the installed one leaves instance() as it was.
    if (g_clock == this)
        g_clock = nullptr;
}

Clock &Clock::instance()
{
    if (!g_clock) {
        static SteadyClock steady;
        return steady;
    }
    return *g_clock;
}

void Clock::setInstance(Clock *clock) { g_clock = clock; }

namespace {

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How many times faster than real time the program's time runs: CORVANE_CLOCK_SCALE, a whole
// number from 2 to 100000, lets a run of the built program live through hours of its timers in
// seconds; 1 (real time) otherwise. Read once, with the moment it starts from.
struct TimeScale {
    qint64 factor = 1;
    qint64 steadyStart = 0;
    QDateTime wallStart;
};

const TimeScale &timeScale()
{
    static const TimeScale scale = [] {
        TimeScale made;
        bool ok = false;
        const qint64 factor = qEnvironmentVariable("CORVANE_CLOCK_SCALE").toLongLong(&ok);
        if (ok && factor >= 2 && factor <= 100000) {
            made.factor = factor;
            made.steadyStart = steadyMs();
            made.wallStart = QDateTime::currentDateTimeUtc();
        }
        return made;
    }();
    return scale;
}

} // namespace

qint64 SteadyClock::nowMs() const
{
    const TimeScale &scale = timeScale();
    const qint64 real = steadyMs();
    // Counted from the same start as now(), so the two stay in step: at a factor of 60, one real
    // second later reads 60000 ms more.
    return scale.factor == 1 ? real : scale.steadyStart + (real - scale.steadyStart) * scale.factor;
}

QDateTime SteadyClock::now() const
{
    const TimeScale &scale = timeScale();
    if (scale.factor == 1)
        return QDateTime::currentDateTimeUtc();
    return scale.wallStart.addMSecs((steadyMs() - scale.steadyStart) * scale.factor);
}

TimerHandle SteadyClock::singleShot(qint64 ms, QObject *context, std::function<void()> fn)
{
    auto state = makeState(context, std::move(fn));
    // Without a context the timer lives on the application object, so it still needs an event loop.
    QObject *receiver = context ? context : static_cast<QObject *>(QCoreApplication::instance());
    // The real wait shrinks by the factor: 30000 ms at 60 becomes 500 ms. The bound keeps the cast
    // within int and turns a negative wait into zero.
    const int delay = int(qBound<qint64>(0, ms / timeScale().factor, qint64(std::numeric_limits<int>::max())));
    // Precise timers: a coarse one may fire 5% late, which shows in second-long time-outs.
    QTimer::singleShot(delay, Qt::PreciseTimer, receiver, [state] { state->fire(); });
    return TimerHandle(state);
}

FakeClock::FakeClock(bool install)
    : m_wallAtZero(QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC))
{
    if (install)
        Clock::setInstance(this);
}

FakeClock::~FakeClock() = default;

QDateTime FakeClock::now() const { return m_wallAtZero.addMSecs(m_nowMs); }

// Moved back by the time already run, so now() answers the given time: at 5000 ms, 12:00:00 puts
// zero at 11:59:55.
void FakeClock::setWallTime(const QDateTime &time) { m_wallAtZero = time.toUTC().addMSecs(-m_nowMs); }

TimerHandle FakeClock::singleShot(qint64 ms, QObject *context, std::function<void()> fn)
{
    auto state = makeState(context, std::move(fn));
    // The sequence number breaks ties, so timers due at the same moment all keep an entry and fire
    // in the order they were set.
    m_timers.emplace(std::make_pair(m_nowMs + qMax<qint64>(0, ms), m_sequence++), state);
    return TimerHandle(state);
}

void FakeClock::dropDead()
{
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->second->alive())
            ++it;
        else
            it = m_timers.erase(it);
    }
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_nowMs + qMax<qint64>(0, ms);
    for (;;) {
        dropDead();
        if (m_timers.empty() || m_timers.begin()->first.first > target)
            break;
        auto node = m_timers.extract(m_timers.begin());
        // Time stands at the due moment while the callback runs, so a timer it sets counts from
        // there: advance(100) from 0, with a callback that sets itself again every 50 ms, fires at
        // 50 and 100.
        m_nowMs = qMax(m_nowMs, node.key().first);
        node.mapped()->fire();
    }
    m_nowMs = target;
}

int FakeClock::pendingTimers() const
{
    int count = 0;
    // Cancelled timers stay in the map until the next advance(), so its size would count too many.
    for (const auto &entry : m_timers)
        count += entry.second->alive() ? 1 : 0;
    return count;
}

qint64 FakeClock::msToNextTimer() const
{
    for (const auto &entry : m_timers) {
        if (entry.second->alive())
            return qMax<qint64>(0, entry.first.first - m_nowMs);
    }
    return -1;
}

} // namespace corvane::platform
