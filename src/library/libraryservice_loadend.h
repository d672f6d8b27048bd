#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>
#include <QCoroTask>

#include <memory>

namespace corvane::library {

// The end of a store's read of what it saved (the library's, the play history's), for those that
// wait on it: loaded, or the store went first. Shared, so that a waiter never needs the store.
class LoadEnd {
public:
    LoadEnd() { m_ended.start(); }
    // The first call counts.
    void end(bool loaded)
    {
        if (m_over)
            return;
        m_over = true;
        m_loaded = loaded;
        m_ended.finish();
    }

    // Ends when end() is called (at once when it was): with its answer.
    static QCoro::Task<bool> waitFor(std::shared_ptr<LoadEnd> end)
    {
        QFuture<void> ended = end->m_ended.future();
        co_await ended;
        const bool loaded = end->m_loaded;
        co_return loaded;
    }
    // An end already known.
    static QCoro::Task<bool> known(bool loaded) { co_return loaded; }

private:
    QPromise<void> m_ended;
    bool m_over = false;
    bool m_loaded = false;
};

} // namespace corvane::library
