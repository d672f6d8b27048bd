/*
 * Adds up double taps into seconds and a direction, and hides them when the timer restarted by
 * each tap runs out.
 */
#include "video/gesturetapseek.h"

namespace corvane::video {

namespace {

constexpr int kHudMs = 700;

} // namespace

GestureTapSeek::GestureTapSeek(QObject *parent)
    : QObject(parent)
{
}

GestureTapSeek::~GestureTapSeek() { m_hideTimer.cancel(); }

void GestureTapSeek::add(bool forward)
{
    // Two taps forward show 10, then 20; a tap back then starts again at 10, as does one after the
    // HUD has gone.
    m_seconds = m_shown && forward == m_forward ? m_seconds + kStepSeconds : kStepSeconds;
    m_forward = forward;
    m_shown = true;
    emit changed();
    m_hideTimer.cancel();
    m_hideTimer = platform::Clock::instance().singleShot(kHudMs, this, [this] {
        m_shown = false;
        emit changed();
    });
}

QString GestureTapSeek::text() const
{
    return (m_forward ? QStringLiteral("+") : QStringLiteral("\u2212")) + QString::number(m_seconds) + QStringLiteral(" s");
}

} // namespace corvane::video
