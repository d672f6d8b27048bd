#include "shell/windowmanager.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace corvane::shell {

void QWindowManager::setWindow(QWindow *window) { m_window = window; }

QCoro::Task<bool> QWindowManager::ensureInitialized() { co_return !m_window.isNull(); }

QCoro::Task<bool> QWindowManager::setTitleBarHidden(bool windowButtonsVisible)
{
    Q_UNUSED(windowButtonsVisible) // the app draws its own caption buttons
    if (!m_window)
        co_return false;
    m_window->setFlag(Qt::FramelessWindowHint, true);
    co_return true;
}

QCoro::Task<bool> QWindowManager::setMinimumSize(QSize size)
{
    if (!m_window)
        co_return false;
    m_window->setMinimumSize(size);
    co_return true;
}

QCoro::Task<bool> QWindowManager::setSize(QSize size)
{
    if (!m_window)
        co_return false;
    // Never more than the screen has room for: a size meant for a laptop's screen would put the
    // caption band and its buttons off a smaller one.
    if (const QScreen *screen = m_window->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    m_window->resize(size);
    co_return true;
}

QCoro::Task<bool> QWindowManager::center()
{
    if (!m_window)
        co_return false;
    QScreen *screen = m_window->screen();
    if (!screen)
        co_return false;
    const QRect area = screen->availableGeometry();
    const QSize size = m_window->size();
    // A window larger than the screen (its minimum size) keeps its caption on the screen.
    m_window->setPosition(area.x() + std::max(0, (area.width() - size.width()) / 2),
                          area.y() + std::max(0, (area.height() - size.height()) / 2));
    co_return true;
}

} // namespace corvane::shell
