#pragma once

#include <QObject>

#include <atomic>
#include <chrono>

class QQuickWindow;
class QScreen;

namespace corvane::host {

// Holds a window's frames to its screen's refresh interval where the windowing system does not.
// A display with vsync blocks the swap until the next refresh; a virtual one (Xvfb, software GL)
// returns at once, so the threaded render loop would draw as fast as the processor allows and,
// stepping its animations by one refresh per frame, run them too fast. The pacer waits out the
// rest of the interval after each swap, on the thread that drew the frame, as a vsync swap would;
// behind a real vsync the swaps already come an interval apart and it never waits.
class FramePacer : public QObject {
    Q_OBJECT
public:
    explicit FramePacer(QQuickWindow *window);

    // Time the render thread waits after a swap that comes `sinceLast` after the one before.
    static std::chrono::nanoseconds waitAfter(std::chrono::nanoseconds sinceLast, std::chrono::nanoseconds interval);

private:
    void handleScreenChanged(QScreen *screen);
    void handleFrameSwapped();

    std::atomic<qint64> m_intervalNs;
    // Render thread only.
    std::chrono::steady_clock::time_point m_lastSwap{};
};

} // namespace corvane::host
