#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <utility>

namespace corvane::storage {

// Lets one coroutine at a time through a section that awaits (reading or making a key, for
// example); the others wait for their turn in the order they came. UI thread only.
class AsyncTurn {
public:
    // The turn, held until destroyed (or moved from).
    class Held {
    public:
        Held() = default;
        explicit Held(AsyncTurn *turn)
            : m_turn(turn)
        {
        }
        Held(Held &&other) noexcept
            : m_turn(std::exchange(other.m_turn, nullptr))
        {
        }
        Held &operator=(Held &&other) noexcept
        {
            if (this != &other) {
                release();
                m_turn = std::exchange(other.m_turn, nullptr);
            }
            return *this;
        }
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;
        ~Held() { release(); }
        // The owner of the turn is gone: nobody is left to pass it to.
        void abandon() { m_turn = nullptr; }

    private:
        void release()
        {
            if (m_turn)
                std::exchange(m_turn, nullptr)->pass();
        }
        AsyncTurn *m_turn = nullptr;
    };

    QCoro::Task<Held> acquire()
    {
        if (!m_busy) {
            m_busy = true;
            co_return Held(this);
        }
        auto waiting = std::make_shared<QPromise<void>>();
        waiting->start();
        m_waiting.push_back(waiting);
        QFuture<void> turn = waiting->future();
        co_await turn;
        co_return Held(this); // passed on by pass(): m_busy stayed set
    }

private:
    void pass()
    {
        if (m_waiting.empty()) {
            m_busy = false;
            return;
        }
        const std::shared_ptr<QPromise<void>> next = m_waiting.front();
        m_waiting.pop_front();
        next->finish();
    }

    bool m_busy = false;
    std::deque<std::shared_ptr<QPromise<void>>> m_waiting;
};

} // namespace corvane::storage
