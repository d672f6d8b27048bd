/*
 * Puts a QWindow behind the IWindowControl interface and builds the pseudo-maximise on top of that
 * interface. The QPointer turns null when the window is destroyed, so calls made afterwards do
 * nothing or return an empty, false or 1.0 result. PseudoMaximize holds no window of its own:
 * callers must pass the same one each time, as the saved rectangle belongs to it.
 */
#include "host/windowcontrol.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

namespace corvane::host {

WindowControlImpl::WindowControlImpl(QWindow *window)
    : m_window(window)
{
}

std::optional<QRect> WindowControlImpl::geometry() const
{
    if (!m_window)
        return std::nullopt;
    return m_window->geometry();
}

void WindowControlImpl::setGeometry(QRect rect)
{
    if (m_window)
        m_window->setGeometry(rect);
}

void WindowControlImpl::setPosition(QPoint position)
{
    if (m_window)
        m_window->setPosition(position);
}

std::optional<QRect> WindowControlImpl::workArea() const
{
    if (!m_window)
        return std::nullopt;
    // The centre can lie outside all screens, for instance when the window is dragged mostly off
    // the desktop; the screen Qt assigns to the window is used then.
    QScreen *screen = QGuiApplication::screenAt(m_window->geometry().center());
    if (!screen)
        screen = m_window->screen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

bool WindowControlImpl::isSystemMaximized() const
{
    return m_window && (m_window->windowStates() & Qt::WindowMaximized);
}

void WindowControlImpl::showNormal()
{
    if (m_window)
        m_window->showNormal();
}

void WindowControlImpl::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void WindowControlImpl::setFullScreen(bool on)
{
    if (!m_window)
        return;
    // Leaving acts only on a window that is full screen, so a stray false does not undo a system
    // maximise.
    if (on)
        m_window->showFullScreen();
    else if (m_window->windowStates() & Qt::WindowFullScreen)
        m_window->showNormal();
}

void WindowControlImpl::requestClose()
{
    if (m_window)
        QMetaObject::invokeMethod(m_window, &QWindow::close, Qt::QueuedConnection);
}

bool WindowControlImpl::startSystemMove()
{
    return m_window && m_window->startSystemMove();
}

void WindowControlImpl::requestRedraw()
{
    if (m_window)
        m_window->requestUpdate();
}

double WindowControlImpl::devicePixelRatio() const
{
    return m_window ? m_window->devicePixelRatio() : 1.0;
}

void PseudoMaximize::toggle(IWindowControl &window)
{
    if (window.isSystemMaximized()) {
        window.showNormal();
        m_pseudoMaximized = false;
    } else if (m_pseudoMaximized) {
        if (!m_hasSavedRect)
            return;
        m_pseudoMaximized = false;
        window.setGeometry(m_savedRect);
    } else {
        const std::optional<QRect> rect = window.geometry();
        const std::optional<QRect> workArea = window.workArea();
        // Both rectangles are read before any field changes, so a failed read leaves the state as
        // it was.
        if (!rect || !workArea)
            return;
        // The old rectangle must be saved before setGeometry() below replaces it.
        m_savedRect = *rect;
        m_pseudoMaximized = true;
        m_hasSavedRect = true;
        window.setGeometry(*workArea);
    }
    window.requestRedraw();
}

bool PseudoMaximize::restore(IWindowControl &window)
{
    // geometry() serves here as the test that the window still exists; without one the state is
    // kept and false is returned.
    if (!m_pseudoMaximized || !m_hasSavedRect || !window.geometry())
        return false;
    m_pseudoMaximized = false;
    window.setGeometry(m_savedRect);
    window.requestRedraw();
    return true;
}

} // namespace corvane::host
