#pragma once

#include "platform/canceltoken.h"
#include "platform/clock.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace corvane::platform {

namespace detail {
template <typename T>
struct DeadlineRace {
    std::optional<T> value;
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish()
    {
        if (std::exchange(done, true))
            return;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

template <typename T>
QCoro::Task<> runRace(QCoro::Task<T> task, std::shared_ptr<DeadlineRace<T>> race)
{
    T value = co_await std::move(task);
    if (!race->done) {
        race->value = std::move(value);
        race->finish();
    }
}

template <typename T>
struct DeadlineAwaiter {
    std::shared_ptr<DeadlineRace<T>> race;
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
    void await_resume() const noexcept {}
};
} // namespace detail

// The task's value, or std::nullopt when ms pass first on Clock (virtual time in tests). The task is
// not stopped by the time-out (it runs on and its value is dropped), but onTimeout, when given, is
// cancelled, so work that takes a token (an HTTP transfer) ends too. ms <= 0: no limit. The limit
// needs context alive; tasks of a destroyed context never time out.
template <typename T>
QCoro::Task<std::optional<T>> withDeadline(QCoro::Task<T> task, qint64 ms, QObject *context,
                                           std::optional<CancelToken> onTimeout = std::nullopt)
{
    if (ms <= 0)
        co_return co_await std::move(task);
    auto race = std::make_shared<detail::DeadlineRace<T>>();
    TimerHandle timer = Clock::instance().singleShot(ms, context, [race, onTimeout]() mutable {
        if (race->done)
            return;
        if (onTimeout)
            onTimeout->cancel(QStringLiteral("Deadline exceeded"));
        race->finish();
    });
    auto runner = detail::runRace(std::move(task), race);
    detail::DeadlineAwaiter<T> awaiter{race};
    co_await awaiter;
    timer.cancel();
    co_return std::move(race->value);
}

} // namespace corvane::platform
