/*
 * Runs the undo toast on a single-shot timer and tracks the dragged card, telling the views
 * through signals.
 */
#include "navigation/tabsundotoast.h"

namespace corvane::navigation {

TabsUndoToast::TabsUndoToast(QObject *parent)
    : QObject(parent)
{
}

TabsUndoToast::~TabsUndoToast()
{
    m_timer.cancel();
}

void TabsUndoToast::showUndo(const QString &message, std::function<void()> action)
{
    // Without this, a toast shown 3000 ms after another would be dismissed by the first one's
    // timer after only 2000 ms.
    m_timer.cancel();
    m_message = message;
    m_action = std::move(action);
    m_timer = platform::Clock::instance().singleShot(undoShownMs, this, [this] { dismissUndo(); });
    emit undoChanged();
}

void TabsUndoToast::dismissUndo()
{
    m_timer.cancel();
    m_timer = {};
    const bool shown = !m_message.isEmpty();
    m_message.clear();
    m_action = nullptr;
    if (shown)
        emit undoChanged();
}

void TabsUndoToast::runUndo()
{
    // Taken out first, as dismissUndo clears m_action, and run last, so that a toast the action
    // itself shows is not dismissed here.
    std::function<void()> action = std::exchange(m_action, nullptr);
    dismissUndo();
    if (action)
        action();
}

TabsCardDrag::TabsCardDrag(QObject *parent, std::function<bool(int position)> grouped)
    : QObject(parent)
    , m_grouped(std::move(grouped))
{
}

void TabsCardDrag::startDrag(int position)
{
    m_position = position;
    m_fromGroup = m_grouped(position);
    emit dragChanged();
}

void TabsCardDrag::endDrag()
{
    if (m_position < 0)
        return;
    m_position = -1;
    m_fromGroup = false;
    emit dragChanged();
}

} // namespace corvane::navigation
