#pragma once

#include "platform/clock.h"
#include "platform/clockdelay.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Waits on the installed Clock, so that every pause, yield and time-out of a coroutine runs in
// virtual time under a FakeClock. Hand the awaiters out of a function (co_await afterMs(200, this));
// never co_await a braced temporary, which GCC 12 destroys twice.
namespace corvane::platform {

// Resumes the awaiting coroutine on the clock's next turn, after the work already queued (a yield).
// A context that dies first leaves the coroutine suspended.
class NextTurn {
public:
    explicit NextTurn(QObject *context)
        : m_context(context)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        Clock::instance().singleShot(0, m_context, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}

private:
    QObject *m_context;
};

inline ClockDelay afterMs(qint64 ms, QObject *context) { return ClockDelay{ms, context}; }
inline NextTurn nextTurn(QObject *context) { return NextTurn(context); }

// A value that one side completes and one coroutine waits for (co_await completion.wait()). The
// first value wins; completing resumes the waiter at once, inside the completing call.
template <typename T>
class Completion {
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    Completion()
        : m_state(std::make_shared<State>())
    {
    }

    bool isComplete() const { return m_state->value.has_value(); }
    void complete(T value)
    {
        if (m_state->value)
            return;
        m_state->value.emplace(std::move(value));
        if (m_state->waiter)
            std::exchange(m_state->waiter, {}).resume();
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        bool await_ready() const noexcept { return m_state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { m_state->waiter = handle; }
        T await_resume() { return *m_state->value; }

    private:
        std::shared_ptr<State> m_state;
    };
    Awaiter wait() const { return Awaiter(m_state); }

private:
    std::shared_ptr<State> m_state;
};

// A result that several coroutines wait for (co_await shared.wait()): the first value or failure
// wins, and completing resumes every waiter, in the order they began waiting, inside the
// completing call. A failure is thrown into each waiter.
template <typename T>
class SharedCompletion {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        bool done() const { return value.has_value() || error; }
    };

public:
    SharedCompletion()
        : m_state(std::make_shared<State>())
    {
    }

    bool isComplete() const { return m_state->done(); }
    void complete(T value)
    {
        if (m_state->done())
            return;
        m_state->value.emplace(std::move(value));
        resumeAll();
    }
    void fail(std::exception_ptr error)
    {
        if (m_state->done())
            return;
        m_state->error = std::move(error);
        resumeAll();
    }
    bool operator==(const SharedCompletion &other) const { return m_state == other.m_state; }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        bool await_ready() const noexcept { return m_state->done(); }
        void await_suspend(std::coroutine_handle<> handle) { m_state->waiters.push_back(handle); }
        T await_resume()
        {
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            return *m_state->value;
        }

    private:
        std::shared_ptr<State> m_state;
    };
    Awaiter wait() const { return Awaiter(m_state); }

private:
    void resumeAll()
    {
        const std::shared_ptr<State> keep = m_state;
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(keep->waiters, {});
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

// Runs the task and hands its value or failure to shared.
template <typename T>
QCoro::Task<void> completeFrom(QCoro::Task<T> task, SharedCompletion<T> shared)
{
    try {
        T value = co_await std::move(task);
        shared.complete(std::move(value));
    } catch (...) {
        shared.fail(std::current_exception());
    }
}

namespace detail {

template <typename T>
struct TimeoutState {
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    bool timedOut = false;
    std::coroutine_handle<> waiter;
    TimerHandle timer;

    void settle(bool byTimeout)
    {
        if (settled)
            return;
        settled = true;
        timedOut = byTimeout;
        timer.cancel();
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

template <typename T>
struct TimeoutPark {
    std::shared_ptr<TimeoutState<T>> state;
    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    void await_resume() const noexcept {}
};

template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<TimeoutState<T>> state)
{
    try {
        state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->settle(false);
}

} // namespace detail

// The task's value, or none when ms milliseconds of the clock pass first. The task keeps running
// after a time-out; its late value is dropped. A failure of the task is thrown on.
template <typename T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, qint64 ms, QObject *context)
{
    auto state = std::make_shared<detail::TimeoutState<T>>();
    detail::runInto<T>(std::move(task), state);
    if (!state->settled) {
        state->timer = Clock::instance().singleShot(ms, context, [state] { state->settle(true); });
        detail::TimeoutPark<T> park{state};
        co_await park;
    }
    if (state->timedOut)
        co_return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->value);
}

} // namespace corvane::platform
