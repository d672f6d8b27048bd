#pragma once

#include "host/windowgeometry.h"

#include <QPoint>
#include <QRect>

namespace corvane::host {

class IWindowControl;
class PseudoMaximize;

// What the caption band does with the left mouse button over the top strip of the main window: the
// three button regions act at once and their presses never reach the content; a press elsewhere on
// the band reaches the content and, once the pointer passes the drag threshold, moves the window; a
// double-click on the band maximises or restores. The host window feeds it its mouse events.
class CaptionBand {
public:
    enum class Action { PassOn,
                        Consumed };

    CaptionBand(IWindowControl &window, PseudoMaximize &maximize, int dragThreshold);

    void setGeometry(CaptionGeometry geometry) { m_geometry = geometry; }
    CaptionGeometry geometry() const { return m_geometry; }

    // local: client coordinates; global: screen coordinates; clientWidth: width of the client area.
    // startsDoubleClick: the press is the second one of a double-click (the double-click follows).
    Action press(QPoint local, QPoint global, int clientWidth, bool startsDoubleClick = false);
    Action move(QPoint global, bool leftButtonDown);
    Action release();
    Action doubleClick(QPoint local, int clientWidth);
    // The mouse grab went elsewhere (a popup, the window manager).
    void cancel();

    bool isDragging() const { return m_dragging; }
    bool isMoving() const { return m_moved; }

private:
    IWindowControl &m_window;
    PseudoMaximize &m_maximize;
    int m_dragThreshold;
    CaptionGeometry m_geometry;
    bool m_dragging = false;
    bool m_moved = false;
    bool m_systemMove = false;
    QPoint m_startPoint;
    QRect m_startRect;
};

} // namespace corvane::host
