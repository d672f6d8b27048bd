#include "host/captionband.h"

#include "host/windowcontrol.h"

#include <cstdlib>

namespace corvane::host {

CaptionBand::CaptionBand(IWindowControl &window, PseudoMaximize &maximize, int dragThreshold)
    : m_window(window)
    , m_maximize(maximize)
    , m_dragThreshold(dragThreshold)
{
}

CaptionBand::Action CaptionBand::press(QPoint local, QPoint global, int clientWidth, bool startsDoubleClick)
{
    m_dragging = false;
    m_moved = false;
    m_systemMove = false;
    const CaptionPart part = captionHitTest(clientWidth, local, m_geometry);
    if (startsDoubleClick) {
        // The second press of a double-click counts as the double-click itself: on a button it goes to
        // the content, on the band the double-click that follows toggles the window.
        return part == CaptionPart::Band ? Action::Consumed : Action::PassOn;
    }
    switch (part) {
    case CaptionPart::Minimize:
        m_window.minimize();
        return Action::Consumed;
    case CaptionPart::Maximize:
        m_maximize.toggle(m_window);
        return Action::Consumed;
    case CaptionPart::Close:
        m_window.requestClose();
        return Action::Consumed;
    case CaptionPart::None:
        return Action::PassOn;
    case CaptionPart::Band:
        break;
    }
    const std::optional<QRect> rect = m_window.geometry();
    if (!rect)
        return Action::PassOn;
    m_dragging = true;
    m_startPoint = global;
    m_startRect = *rect;
    return Action::PassOn; // the content sees the press too
}

CaptionBand::Action CaptionBand::move(QPoint global, bool leftButtonDown)
{
    if (!m_dragging || m_systemMove)
        return Action::PassOn;
    if (!leftButtonDown) {
        cancel();
        return Action::PassOn;
    }
    if (!m_moved) {
        if (std::abs(global.x() - m_startPoint.x()) < m_dragThreshold
            && std::abs(global.y() - m_startPoint.y()) < m_dragThreshold)
            return Action::PassOn;
        if (m_maximize.restore(m_window)) {
            m_startPoint = global;
            m_startRect = m_window.geometry().value_or(m_startRect);
        }
        m_moved = true;
        // A window manager moves the window more smoothly and is the only way on some systems; without
        // one the window follows the pointer here.
        if (m_window.startSystemMove()) {
            m_systemMove = true;
            return Action::Consumed;
        }
    }
    m_window.setPosition(m_startRect.topLeft() + (global - m_startPoint));
    return Action::Consumed;
}

CaptionBand::Action CaptionBand::release()
{
    cancel();
    return Action::PassOn;
}

CaptionBand::Action CaptionBand::doubleClick(QPoint local, int clientWidth)
{
    if (captionHitTest(clientWidth, local, m_geometry) != CaptionPart::Band)
        return Action::PassOn;
    cancel();
    m_maximize.toggle(m_window);
    return Action::Consumed;
}

void CaptionBand::cancel()
{
    m_dragging = false;
    m_moved = false;
    m_systemMove = false;
}

} // namespace corvane::host
