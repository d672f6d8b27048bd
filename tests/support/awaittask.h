#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace corvane::testsupport {

// Runs the event loop until the task is done and hands back its value. A test that hangs is cut
// off by CTest's time-out; timeoutMs only keeps a broken test from running that long.
template <typename T>
T awaitTask(QCoro::Task<T> &&task, int timeoutMs = 60000)
{
    std::optional<T> result;
    QEventLoop loop;
    auto continuation = task.then([&](T value) {
        result = std::move(value);
        loop.quit();
    });
    if (!result) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!result)
        qFatal("task did not finish");
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<void> &&task, int timeoutMs = 60000)
{
    bool done = false;
    QEventLoop loop;
    auto continuation = task.then([&] {
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        qFatal("task did not finish");
}

} // namespace corvane::testsupport
