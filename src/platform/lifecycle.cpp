/*
 * Turns application and window state into change signals. GuiLifecycle works out the whole state
 * afresh in update() whenever either source signals, and report() compares it with the stored
 * flags and emits only the differences.
 */
#include "platform/lifecycle.h"

#include <QGuiApplication>
#include <QWindow>

namespace corvane::platform {

Lifecycle::~Lifecycle() = default;

void Lifecycle::report(bool focused, bool inBackground)
{
    // A hidden or minimised window has no focus, whatever the platform last said.
    focused = focused && !inBackground;
    const bool focusChanges = focused != m_focused;
    const bool backgroundChanges = inBackground != m_background;
    // Both flags are stored before any signal goes out, so a slot that asks focused() or
    // inBackground() sees the new state.
    m_focused = focused;
    m_background = inBackground;
    if (inBackground) {
        if (focusChanges)
            emit focusChanged(false);
        if (backgroundChanges)
            emit suspended();
        return;
    }
    if (backgroundChanges)
        emit resumed();
    if (focusChanges)
        emit focusChanged(focused);
}

void Lifecycle::reportQuit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    emit aboutToQuit();
}

GuiLifecycle::GuiLifecycle(QObject *parent)
    : Lifecycle(parent)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // Without a QGuiApplication nothing is connected and the initial state stands: focused and in
    // front.
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, &GuiLifecycle::update);
    connect(app, &QCoreApplication::aboutToQuit, this, &GuiLifecycle::reportQuit);
    update();
}

void GuiLifecycle::watch(QWindow *window)
{
    // Otherwise the previous window's visibility changes would still trigger update().
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    m_windowShown = window && window->isVisible();
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &GuiLifecycle::update);
    update();
}

void GuiLifecycle::update()
{
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    bool background = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    if (m_window) {
        const QWindow::Visibility visibility = m_window->visibility();
        // Until the window has been seen visible, Hidden does not count, so starting up before the
        // first show is not reported as suspended.
        if (visibility != QWindow::Hidden)
            m_windowShown = true;
        background = background
                     || (m_windowShown && (visibility == QWindow::Hidden || visibility == QWindow::Minimized));
    }
    report(state == Qt::ApplicationActive, background);
}

} // namespace corvane::platform
