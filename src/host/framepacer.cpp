#include "host/framepacer.h"

#include <QQuickWindow>
#include <QScreen>

#include <thread>

namespace corvane::host {

namespace {

constexpr qint64 kDefaultIntervalNs = 1'000'000'000 / 60;

qint64 intervalFor(const QScreen *screen)
{
    // Some platforms report 0 or a bogus rate; a display slower than 24 Hz is not believed either.
    const qreal rate = screen ? screen->refreshRate() : 0;
    return rate >= 24 ? qint64(1e9 / rate) : kDefaultIntervalNs;
}

} // namespace

FramePacer::FramePacer(QQuickWindow *window)
    : QObject(window)
    , m_intervalNs(intervalFor(window->screen()))
{
    connect(window, &QWindow::screenChanged, this, &FramePacer::handleScreenChanged);
    // Emitted on the thread that drew the frame, right after the swap: the wait there holds back the
    // next frame.
    connect(window, &QQuickWindow::frameSwapped, this, &FramePacer::handleFrameSwapped, Qt::DirectConnection);
}

std::chrono::nanoseconds FramePacer::waitAfter(std::chrono::nanoseconds sinceLast, std::chrono::nanoseconds interval)
{
    // A frame after a pause starts a new run at once.
    if (sinceLast < std::chrono::nanoseconds::zero() || sinceLast >= interval)
        return std::chrono::nanoseconds::zero();
    return interval - sinceLast;
}

void FramePacer::handleScreenChanged(QScreen *screen) { m_intervalNs.store(intervalFor(screen)); }

void FramePacer::handleFrameSwapped()
{
    const auto now = std::chrono::steady_clock::now();
    const auto wait = waitAfter(now - m_lastSwap, std::chrono::nanoseconds(m_intervalNs.load()));
    if (wait > std::chrono::nanoseconds::zero())
        std::this_thread::sleep_for(wait);
    m_lastSwap = now + wait;
}

} // namespace corvane::host
