/*
 * Keeps the state of the on-screen controls with two one-shot timers, one that hides the controls
 * and one that takes the lock hint away. Starting either timer cancels its earlier run, so the
 * latest touch sets the time. The lock and its hint share one change signal, and locking hides the
 * controls at once instead of waiting for the timer.
 */
#include "video/viewercontrols.h"

#include "video/playergesturestate.h"

#include <QStringList>

namespace corvane::video {

ViewerControls::ViewerControls(std::function<bool()> mayHide, QObject *parent)
    : QObject(parent)
    , m_mayHide(std::move(mayHide))
{
}

void ViewerControls::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void ViewerControls::show()
{
    if (m_locked) {
        flashLockHint();
        return;
    }
    setVisible(true);
    startHideTimer();
}

void ViewerControls::startHideTimer()
{
    // Cancelled before the lock is checked, so a call while locked also leaves no hide timer
    // running.
    m_hideTimer.cancel();
    if (m_locked)
        return;
    // mayHide is asked when the timer fires, not when it starts; a refusal starts no new timer.
    m_hideTimer = platform::Clock::instance().singleShot(kHideMs, this, [this] {
        if (!m_mayHide || m_mayHide())
            setVisible(false);
    });
}

void ViewerControls::toggleLock()
{
    m_locked = !m_locked;
    emit lockChanged();
    if (m_locked) {
        m_hideTimer.cancel();
        setVisible(false);
    } else {
        setVisible(true);
        startHideTimer();
    }
}

void ViewerControls::flashLockHint()
{
    m_lockHintTimer.cancel();
    m_lockHintVisible = true;
    emit lockChanged();
    m_lockHintTimer = platform::Clock::instance().singleShot(kLockHintMs, this, [this] {
        m_lockHintVisible = false;
        emit lockChanged();
    });
}

bool ViewerControls::unlock()
{
    if (!m_locked)
        return false;
    m_locked = false;
    m_hideTimer.cancel();
    m_lockHintTimer.cancel();
    m_lockHintVisible = false;
    emit lockChanged();
    setVisible(true);
    startHideTimer();
    return true;
}

void ViewerControls::cycleAspectMode()
{
    m_aspectModeIndex = (m_aspectModeIndex + 1) % 4;
    emit aspectModeChanged();
}

bool ViewerControls::setSpeed(double speed)
{
    if (speed <= 0)
        return false;
    // A speed that is already set still counts as accepted: true comes back without a signal.
    if (speed != m_speed) {
        m_speed = speed;
        emit speedChanged();
    }
    return true;
}

void ViewerControls::stop()
{
    m_hideTimer.cancel();
    m_lockHintTimer.cancel();
}

QString ViewerControls::aspectModeName(int index)
{
    static const QStringList names{QStringLiteral("fit"), QStringLiteral("fill"), QStringLiteral("16:9"), QStringLiteral("4:3")};
    // A remainder keeps its sign in C++, hence the added four: -1 gives 3, which is 4:3, and 5
    // gives 1, which is fill.
    return names.value(((index % 4) + 4) % 4);
}

QString ViewerControls::speedLabel(double speed)
{
    // The shortest decimal form with at least one digit after the point.
    QString text = QString::number(speed, 'g', 6);
    // 1.0 is formatted as 1 and gets its .0 here; 0.25 has its point already.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

QVariantList ViewerControls::speeds()
{
    QVariantList out;
    for (const double s : kSpeeds)
        out.append(s);
    return out;
}

QString ViewerControls::fmtDur(qint64 ms) { return PlayerGestureState::fmt(ms); }

} // namespace corvane::video
