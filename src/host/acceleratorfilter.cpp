#include "host/acceleratorfilter.h"

#include "host/accelerators.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace corvane::host {

AcceleratorFilter::AcceleratorFilter(QWindow *window, Sender send, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_send(std::move(send))
{
}

bool AcceleratorFilter::belongsToWindow(QObject *object) const
{
    if (!m_window)
        return false;
    if (object == m_window)
        return true;
    const auto *item = qobject_cast<QQuickItem *>(object);
    return item && static_cast<QWindow *>(item->window()) == m_window.data();
}

bool AcceleratorFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!matchAccelerator(key->key(), key->modifiers()) || !belongsToWindow(watched))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override keeps the shortcut map away from the key, so the press comes to the
        // window as a key event, where it is taken below.
        event->accept();
        return true;
    }
    // The window receives the press first and hands it to the focused item; taking it here means no
    // item ever sees it.
    if (watched != m_window)
        return false;
    if (const auto accelerator = matchAccelerator(key->key(), key->modifiers()); accelerator && m_send)
        m_send(accelerator->command);
    return true;
}

} // namespace corvane::host
