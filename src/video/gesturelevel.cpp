/*
 * Turns a vertical drag into a level from 0 to 1, and hides the HUD by a timer that begins when
 * the drag ends and is cancelled by further movement.
 */
#include "video/gesturelevel.h"

#include <QtGlobal>

namespace corvane::video {

namespace {

constexpr int kHudHideMs = 600;

} // namespace

GestureLevel::GestureLevel(QObject *parent)
    : QObject(parent)
{
}

GestureLevel::~GestureLevel() { m_hideTimer.cancel(); }

void GestureLevel::begin(double level)
{
    m_atStart = level;
    m_accumulated = 0;
}

double GestureLevel::move(double dy, double windowHeight)
{
    m_accumulated += dy;
    // In a window 1000 high, 200 down from 0.5 gives 0.5 - 200 / 800 = 0.25. Going up lowers the
    // sum and raises the level.
    m_value = qBound(0.0, m_atStart - m_accumulated / (0.8 * windowHeight), 1.0);
    m_hudShown = true;
    m_brightness = false;
    m_hideTimer.cancel();
    emit changed();
    return m_value;
}

void GestureLevel::end()
{
    m_hideTimer.cancel();
    m_hideTimer = platform::Clock::instance().singleShot(kHudHideMs, this, [this] {
        m_hudShown = false;
        emit changed();
    });
}

} // namespace corvane::video
