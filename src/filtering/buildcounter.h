#pragma once

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace corvane::filtering {

// How many of a thing this process has made, and how many of them on the UI thread (the request
// hook's rules are to be made on workers, and the tests and the bench read these). Any thread may
// count.
class BuildCounter {
public:
    // One made on the calling thread.
    void count()
    {
        m_all.fetch_add(1, std::memory_order_relaxed);
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            m_onUiThread.fetch_add(1, std::memory_order_relaxed);
    }
    qint64 all() const { return m_all.load(std::memory_order_relaxed); }
    qint64 onUiThread() const { return m_onUiThread.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_all{0};
    std::atomic<qint64> m_onUiThread{0};
};

} // namespace corvane::filtering
