#pragma once

#include "platform/offthreadwatch.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

namespace corvane::testsupport {

// Holds every read of outside input that readOffThread runs, on its worker, while it lives (or until
// release()), and notes the thread each ran on: a test watches the caller's thread go on turning its events while
// a read is in progress, and watches what an owner that stops meanwhile gets.
class HeldReads {
public:
    // holding: how many of the first reads are held (negative: all); those after it run at once.
    explicit HeldReads(int holding = -1)
    {
        platform::setOffThreadReadWatchForTests([state = m_state, holding] {
            state->thread.store(QThread::currentThread());
            const int begun = state->started.fetch_add(1);
            if (!state->open.load() && (holding < 0 || begun < holding))
                state->gate.acquire();
        });
    }
    ~HeldReads()
    {
        release();
        platform::setOffThreadReadWatchForTests({});
    }
    HeldReads(const HeldReads &) = delete;
    HeldReads &operator=(const HeldReads &) = delete;

    // How many reads have begun (and, until release(), wait).
    int started() const { return m_state->started.load(); }
    // The thread the last read began on (null before any).
    QThread *thread() const { return m_state->thread.load(); }
    // Lets the next held read (or the next to begin) go on; the others still wait.
    void passOne() { m_state->gate.release(1); }
    void release()
    {
        if (!m_state->open.exchange(true))
            m_state->gate.release(1 << 20);
    }

private:
    struct State {
        std::atomic<QThread *> thread{nullptr};
        std::atomic_int started{0};
        std::atomic_bool open{false};
        QSemaphore gate;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace corvane::testsupport
