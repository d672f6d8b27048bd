/*
 * Holds the pill's place as a fraction of the free width, the available width less the pill's, so
 * that it still fits after a resize. Drag steps move the fraction while there is free width, and a
 * rubber offset when there is none. The end of a drag decides whether the dock parks at an edge,
 * and expanding brings it back. Both publish the edge and store the place; restoring publishes
 * only.
 */
#include "chrome/draggablebottomnavdockstate.h"

#include "chrome/chromeflags.h"
#include "platform/prefsstore.h"

#include <algorithm>

namespace corvane::chrome {

const QString DraggableBottomNavDockState::fractionKey = QStringLiteral("browser_bottom_nav_horizontal_fraction");
const QString DraggableBottomNavDockState::edgeKey = QStringLiteral("browser_bottom_nav_collapsed_edge");

DraggableBottomNavDockState::DraggableBottomNavDockState(QObject *parent)
    : QObject(parent)
{
}

// A dock that goes away leaves no parked handle behind for the web area.
DraggableBottomNavDockState::~DraggableBottomNavDockState()
{
    if (m_edge != None)
        ChromeFlags::instance().setDockCollapsed(false);
}

void DraggableBottomNavDockState::setAvailableWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    emit geometryChanged();
}

double DraggableBottomNavDockState::pillWidth() const
{
    // Above 560 the pill stops growing and the rest is free width: 800 available gives a pill of
    // 560 and 240 free.
    return std::clamp(m_width, 0.0, maxPillWidth);
}

double DraggableBottomNavDockState::pillLeft() const
{
    const double free = freeWidth();
    if (free <= 0)
        return 0;
    return std::clamp(m_fraction * free, 0.0, free);
}

void DraggableBottomNavDockState::restorePosition()
{
    const platform::PrefsStore &prefs = platform::PrefsStore::instance();
    if (const std::optional<double> stored = prefs.getDouble(fractionKey))
        m_fraction = std::clamp(*stored, 0.0, 1.0);
    const QString edge = prefs.getString(edgeKey).value_or(QString());
    m_edge = edge == QLatin1StringView("left") ? Left : edge == QLatin1StringView("right") ? Right
                                                                                           : None;
    emit geometryChanged();
    publishCollapsed();
}

void DraggableBottomNavDockState::updateExpandedDrag(double dx)
{
    if (m_edge != None)
        return;
    const double free = freeWidth();
    m_dragging = true;
    // The step is taken in pixels and turned back into a fraction: with 240 free and 0.5 the pill
    // is at 120, and a dx of 24 gives 144 / 240 = 0.6.
    if (free > 0)
        m_fraction = std::clamp(pillLeft() + dx, 0.0, free) / free;
    else
        m_rubber = std::clamp(m_rubber + dx, -rubberLimit, rubberLimit);
    emit geometryChanged();
}

void DraggableBottomNavDockState::finishExpandedDrag()
{
    if (m_edge != None)
        return;
    const double free = freeWidth();
    m_dragging = false;
    if (free > 0) {
        const double left = pillLeft();
        // With 36 or less free both distance tests can hold at once; the left edge then wins.
        if (left <= collapseDistance) {
            m_fraction = 0;
            m_edge = Left;
        } else if (free - left <= collapseDistance) {
            m_fraction = 1;
            m_edge = Right;
        }
    } else {
        // The offset is zeroed whether or not the dock parks, so the next drag starts from rest.
        const double rubber = m_rubber;
        m_rubber = 0;
        if (rubber <= -rubberCollapse)
            m_edge = Left;
        else if (rubber >= rubberCollapse)
            m_edge = Right;
    }
    emit geometryChanged();
    publishCollapsed();
    savePosition();
}

void DraggableBottomNavDockState::expandFromEdge()
{
    if (m_edge == None)
        return;
    const double free = freeWidth();
    // With 240 free, leaving the left edge gives 12 / 240 = 0.05 and leaving the right one 0.95;
    // the clamp matters when less than 12 is free.
    if (free > 0)
        m_fraction = std::clamp(m_edge == Left ? expandGap / free : 1 - expandGap / free, 0.0, 1.0);
    else
        m_fraction = 0.5;
    m_edge = None;
    emit geometryChanged();
    publishCollapsed();
    savePosition();
}

void DraggableBottomNavDockState::dragHandle(double dx)
{
    // Expanding clears the edge, so the later steps of the same drag fail both tests.
    if ((m_edge == Left && dx > 0) || (m_edge == Right && dx < 0))
        expandFromEdge();
}

void DraggableBottomNavDockState::publishCollapsed()
{
    ChromeFlags::instance().setDockCollapsed(m_edge != None);
}

void DraggableBottomNavDockState::savePosition()
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    prefs.setDouble(fractionKey, m_fraction);
    // An expanded dock has no edge entry: restorePosition reads a missing one as None.
    if (m_edge == None)
        prefs.remove(edgeKey);
    else
        prefs.setString(edgeKey, m_edge == Left ? QStringLiteral("left") : QStringLiteral("right"));
}

} // namespace corvane::chrome
