#pragma once

#include "platform/offthreadwatch.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace corvane::testsupport {

// A gate that workers come to and wait at (the first holding of them; negative: all) until a test
// lets them go one by one (passOne) or all (release, and when the gate goes); it notes how many came
// and the thread the last came on. What comes is the test's to say: a watch it installs calls
// arrival() on the worker.
class HeldGate {
public:
    HeldGate() = default;
    ~HeldGate() { release(); }
    HeldGate(const HeldGate &) = delete;
    HeldGate &operator=(const HeldGate &) = delete;

    // What a watch calls on the worker as it comes to the gate.
    std::function<void()> arrival(int holding = -1) const
    {
        return [state = m_state, holding] {
            state->thread.store(QThread::currentThread());
            const int begun = state->started.fetch_add(1);
            if (!state->open.load() && (holding < 0 || begun < holding))
                state->gate.acquire();
        };
    }
    // How many have come (and, until release(), wait).
    int started() const { return m_state->started.load(); }
    // The thread the last came on (null before any).
    QThread *thread() const { return m_state->thread.load(); }
    // Lets the next held one (or the next to come) go on; the others still wait.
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

// Holds every read of outside input that readOffThread runs, on its worker, while it lives (or until
// release()), and notes the thread each ran on: a test watches the caller's thread go on turning its events while
// a read is in progress, and watches what an owner that stops meanwhile gets.
class HeldReads : public HeldGate {
public:
    // holding: how many of the first reads are held (negative: all); those after it run at once.
    explicit HeldReads(int holding = -1) { platform::setOffThreadReadWatchForTests(arrival(holding)); }
    ~HeldReads()
    {
        release();
        platform::setOffThreadReadWatchForTests({});
    }
};

} // namespace corvane::testsupport
