#pragma once

#include "support/heldreads.h"

#include <QTest>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include <optional>

namespace corvane::testsupport {

// What a service's untilLoaded() gave once it ended (nothing before): the load tests of the
// library and of the play history watch their services' loads the same way.
class LoadWatch {
public:
    template <typename Service>
    explicit LoadWatch(Service &service)
        : m_waiting(service.untilLoaded().then([this](bool loaded) { m_loaded = loaded; }))
    {
    }
    LoadWatch(const LoadWatch &) = delete;
    LoadWatch &operator=(const LoadWatch &) = delete;

    bool ended() const { return m_loaded.has_value(); }
    bool loaded() const { return m_loaded.value_or(false); }

private:
    std::optional<bool> m_loaded;
    QCoro::Task<> m_waiting;
};

// True once the one read held began, on a thread other than this one, and this thread then ran
// an event while it was held.
inline bool heldOnAWorker(const HeldReads &held)
{
    if (!QTest::qWaitFor([&held] { return held.started() == 1; }) || held.thread() == QThread::currentThread())
        return false;
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    return QTest::qWaitFor([&ticked] { return ticked; });
}

} // namespace corvane::testsupport
