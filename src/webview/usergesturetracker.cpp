#include "webview/usergesturetracker.h"

#include "platform/clock.h"
#include "webview/logging.h"
#include "webview/quickwebviewcontroller.h"

#include <QInputEvent>
#include <QQuickWindow>

namespace corvane::webview {

namespace {

bool isPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin;
}

bool within(const QHash<QString, qint64> &times, const QString &tabId, qint64 windowMs)
{
    const auto it = times.constFind(tabId);
    if (it == times.constEnd())
        return false;
    return platform::Clock::instance().nowMs() - *it <= windowMs;
}

} // namespace

UserGestureTracker::UserGestureTracker(QObject *parent)
    : QObject(parent)
{
}

void UserGestureTracker::watchWindow(QQuickWindow *window)
{
    if (!window)
        return;
    m_windows.removeAll(nullptr);
    for (const auto &known : std::as_const(m_windows)) {
        if (known == window)
            return;
    }
    m_windows.append(window);
    window->installEventFilter(this);
}

bool UserGestureTracker::hadRecentUserGesture(const QString &tabId, qint64 windowMs) const
{
    return within(m_gestures, tabId, windowMs);
}

void UserGestureTracker::markUserInitiatedLoad(const QString &tabId)
{
    if (tabId.isEmpty())
        return;
    m_loads.insert(tabId, platform::Clock::instance().nowMs());
}

bool UserGestureTracker::hadUserInitiatedLoad(const QString &tabId, qint64 windowMs) const
{
    return within(m_loads, tabId, windowMs);
}

void UserGestureTracker::forgetTab(const QString &tabId)
{
    m_gestures.remove(tabId);
    m_loads.remove(tabId);
}

void UserGestureTracker::noteGesture(const QString &tabId)
{
    if (tabId.isEmpty())
        return;
    m_gestures.insert(tabId, platform::Clock::instance().nowMs());
    emit gestureNoted(tabId);
}

bool UserGestureTracker::isRealInputInFlight(const QEvent *event) const
{
    if (!event || event != m_inFlight)
        return false;
    // The address alone could be a new event made where the old one lived; the window system's
    // time stamp travels with the real one.
    return static_cast<const QInputEvent *>(event)->timestamp() == m_inFlightStamp;
}

bool UserGestureTracker::eventFilter(QObject *watched, QEvent *event)
{
    m_inFlight = nullptr;
    auto *window = qobject_cast<QQuickWindow *>(watched);
    // Only what came from the window system counts: an event a program sends is not spontaneous.
    if (window && event->spontaneous()) {
        if (isPress(event->type())) {
            m_inFlight = event;
            m_inFlightStamp = static_cast<QInputEvent *>(event)->timestamp();
        } else if (event->type() == QEvent::KeyPress) {
            creditFocusedView(window);
        }
    }
    return QObject::eventFilter(watched, event);
}

void UserGestureTracker::creditFocusedView(QQuickWindow *window)
{
    // A key goes to the window's focus item; it counts when that item is a view's (or inside one).
    for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
        if (auto *area = qobject_cast<WebInputArea *>(item)) {
            if (area->tracker() == this)
                noteGesture(area->tabId());
            return;
        }
    }
}

WebInputArea::WebInputArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFiltersChildMouseEvents(true);
}

QuickWebViewController *WebInputArea::controller() const
{
    return static_cast<QuickWebViewController *>(m_controller.data());
}

void WebInputArea::setController(QuickWebViewController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    if (UserGestureTracker *t = tracker())
        t->watchWindow(window());
    emit controllerChanged();
}

QString WebInputArea::tabId() const
{
    return m_controller ? controller()->tabId() : QString();
}

UserGestureTracker *WebInputArea::tracker() const
{
    return m_controller ? controller()->gestureTracker() : nullptr;
}

bool WebInputArea::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    Q_UNUSED(item)
    if (isPress(event->type())) {
        UserGestureTracker *t = tracker();
        if (t && t->isRealInputInFlight(event))
            t->noteGesture(tabId());
    }
    return false;
}

void WebInputArea::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange && value.window) {
        if (UserGestureTracker *t = tracker())
            t->watchWindow(value.window);
    }
    QQuickItem::itemChange(change, value);
}

} // namespace corvane::webview
