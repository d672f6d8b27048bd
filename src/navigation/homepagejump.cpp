#include "navigation/homepagejump.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace corvane::navigation {

HomePageJump::HomePageJump(std::function<bool()> mounted, QObject *parent)
    : QObject(parent)
    , m_mounted(std::move(mounted))
{
}

bool HomePageJump::setView(QObject *view)
{
    if (view == m_view)
        return false;
    if (auto *old = qobject_cast<QQuickItem *>(m_view.data()))
        disconnect(old, &QQuickItem::windowChanged, this, nullptr);
    m_view = view;
    if (auto *item = qobject_cast<QQuickItem *>(view)) {
        connect(item, &QQuickItem::windowChanged, this, [this] {
            if (m_waiting && !m_frame)
                waitForFrame();
        });
    }
    if (m_waiting && !m_frame)
        waitForFrame();
    return true;
}

void HomePageJump::soon()
{
    // One waiting step serves every request made meanwhile: they all jump to the same page.
    if (!m_mounted() || m_waiting)
        return;
    m_waiting = true;
    waitForFrame();
}

void HomePageJump::waitForFrame()
{
    auto *view = qobject_cast<QQuickItem *>(m_view.data());
    QQuickWindow *window = view ? view->window() : nullptr;
    // Without a page view in a window there is no frame to wait for: the step runs again once
    // the view is given or enters a window.
    if (!window)
        return;
    // The frame is reported from the render thread: queued, the step runs on this one. Frames
    // queued before the connection went are stale: only this wait's first one counts.
    const int wait = ++m_wait;
    m_frame = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, wait] {
            if (wait == m_wait && m_waiting)
                handleFrame();
        },
        Qt::QueuedConnection);
    window->update();
}

void HomePageJump::handleFrame()
{
    disconnect(m_frame);
    m_frame = {};
    ++m_wait;
    if (!m_mounted()) {
        m_waiting = false;
        return;
    }
    auto *view = qobject_cast<QQuickItem *>(m_view.data());
    if (!view || !view->window()) {
        waitForFrame();
        return;
    }
    m_waiting = false;
    emit jumpRequested();
}

} // namespace corvane::navigation
