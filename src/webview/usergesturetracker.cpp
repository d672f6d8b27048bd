/*
 * Keeps, per tab id, the times of page gestures and user-started loads and the chain of a typed
 * address, and answers whether they are recent enough. A press takes two steps: the tracker's
 * filter on the window records the event, then the input area it passes through compares it with
 * that record and credits its tab. A key press is credited straight from the window's focus item.
 * The input area also filters its window itself, turning Ctrl+wheel and pinches over it into page
 * zoom steps. Both filters follow the area when its window or controller changes.
 */
#include "webview/usergesturetracker.h"

#include "platform/clock.h"
#include "webview/logging.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webviewhost.h"

#include <QInputEvent>
#include <QQuickWindow>

namespace corvane::webview {

namespace {

// The tracker's eventFilter casts what passes here to QInputEvent, so only types of that family
// belong in this list.
bool isPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin;
}

bool within(const QHash<QString, qint64> &times, const QString &tabId, qint64 windowMs)
{
    const auto it = times.constFind(tabId);
    if (it == times.constEnd())
        return false;
    // The limit is inclusive: with a window of 5000, a mark made at 10000 still counts at 15000
    // and no longer at 15001.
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
    // Destroyed windows have turned null in their QPointer; they are dropped here so the list does
    // not grow with them.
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

namespace {
QUrl comparable(const QUrl &url)
{
    // The round trip through the encoded form brings addresses built in different ways to one
    // spelling before they are compared.
    return QUrl::fromEncoded(url.adjusted(QUrl::RemoveFragment).toEncoded());
}
} // namespace

void UserGestureTracker::markTypedAddress(const QString &tabId, const QUrl &url)
{
    if (tabId.isEmpty() || !url.isValid())
        return;
    // Replaces the tab's earlier typed address together with its redirects.
    m_typed.insert(tabId, {{comparable(url)}, platform::Clock::instance().nowMs()});
}

void UserGestureTracker::noteRedirect(const QString &tabId, const QUrl &url)
{
    const auto it = m_typed.find(tabId);
    if (it == m_typed.end() || !url.isValid())
        return;
    // The age counts from the typing; a redirect does not renew it.
    if (platform::Clock::instance().nowMs() - it->atMs > typedDownloadWindowMs) {
        m_typed.erase(it);
        return;
    }
    // Servers that bounce for ever end in the engine's own error; the chain need not grow with them.
    constexpr int maxRedirects = 20;
    // The typed address is the first entry, so the chain stops at 21: that address and 20
    // redirects.
    if (it->chain.size() <= maxRedirects)
        it->chain.append(comparable(url));
}

bool UserGestureTracker::takeTypedDownload(const QString &tabId, const QUrl &url, qint64 windowMs)
{
    const auto it = m_typed.find(tabId);
    if (it == m_typed.end())
        return false;
    const bool fresh = platform::Clock::instance().nowMs() - it->atMs <= windowMs;
    const bool match = fresh && it->chain.contains(comparable(url));
    // A fresh entry that does not match stays, so another download in the tab does not use up the
    // one the user typed.
    if (match || !fresh)
        m_typed.erase(it);
    return match;
}

void UserGestureTracker::forgetTab(const QString &tabId)
{
    // Queries on gestures and loads never remove old entries; this is where a tab's entries leave
    // those tables.
    m_gestures.remove(tabId);
    m_loads.remove(tabId);
    m_typed.remove(tabId);
}

void UserGestureTracker::noteGesture(const QString &tabId)
{
    if (tabId.isEmpty())
        return;
    // Stored before the signal, so a slot that asks hadRecentUserGesture already sees this
    // gesture.
    m_gestures.insert(tabId, platform::Clock::instance().nowMs());
    emit gestureNoted(tabId);
}

bool UserGestureTracker::isRealInputInFlight(const QEvent *event) const
{
    // The null check comes first because m_inFlight is itself null between presses and would equal
    // a null event.
    if (!event || event != m_inFlight)
        return false;
    // The address alone could be a new event made where the old one lived; the window system's
    // time stamp travels with the real one.
    return static_cast<const QInputEvent *>(event)->timestamp() == m_inFlightStamp;
}

bool UserGestureTracker::eventFilter(QObject *watched, QEvent *event)
{
    // Cleared before any check, so a move or a program's event also ends the previous press.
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
            // The nearest area decides: the walk ends here even when that area reports to another
            // tracker.
            return;
        }
    }
}

WebInputArea::WebInputArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this Qt does not call childMouseEventFilter, and presses would never be credited.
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
    // Set before tracker() is called, which reads it. If the item has no window yet, watchWindow
    // returns at once and itemChange registers the window later.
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

bool WebInputArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || (event->type() != QEvent::Wheel && event->type() != QEvent::NativeGesture))
        return QQuickItem::eventFilter(watched, event);
    auto *input = static_cast<QSinglePointEvent *>(event);
    // Areas that share a window each see its events; only a visible one under the pointer goes on.
    if (!isVisible() || !contains(mapFromScene(input->scenePosition())))
        return false;
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return false;
        // One step a notch of the wheel (120); a touchpad's small turns add up to one.
        m_wheelTurn += wheel->angleDelta().y();
        // A turn of 300 makes two steps and keeps 60; three turns of 50 make one step and keep 30.
        for (; m_wheelTurn >= 120; m_wheelTurn -= 120)
            WebViewHost::stepPageZoom(1);
        for (; m_wheelTurn <= -120; m_wheelTurn += 120)
            WebViewHost::stepPageZoom(-1);
        // Swallowed even when no step was reached, or the engine would zoom by the small turns.
        return true;
    }
    auto *gesture = static_cast<QNativeGestureEvent *>(event);
    if (gesture->gestureType() == Qt::BeginNativeGesture || gesture->gestureType() == Qt::EndNativeGesture) {
        // What one pinch left short of a step must not count towards the next.
        m_pinchScale = 0;
        return false;
    }
    if (gesture->gestureType() != Qt::ZoomNativeGesture)
        return false;
    // A pinch that grows the page a tenth is one step.
    m_pinchScale += gesture->value();
    // A scale of 0.25 makes two steps and leaves about 0.05.
    for (; m_pinchScale >= 0.1; m_pinchScale -= 0.1)
        WebViewHost::stepPageZoom(1);
    for (; m_pinchScale <= -0.1; m_pinchScale += 0.1)
        WebViewHost::stepPageZoom(-1);
    return true;
}

bool WebInputArea::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    Q_UNUSED(item)
    if (isPress(event->type())) {
        UserGestureTracker *t = tracker();
        if (t && t->isRealInputInFlight(event))
            t->noteGesture(tabId());
    }
    // The press is only observed; the view inside still receives it.
    return false;
}

void WebInputArea::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        // The old window must be released before m_window is overwritten, or this filter would
        // stay on it.
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = value.window;
        if (m_window)
            m_window->installEventFilter(this);
        if (UserGestureTracker *t = tracker(); t && value.window)
            t->watchWindow(value.window);
    }
    QQuickItem::itemChange(change, value);
}

} // namespace corvane::webview
