#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>

#include <functional>

namespace corvane::video {

// The media viewer's controls: whether they show, the timer that hides them, the lock with its
// hint, the aspect mode and the speed chosen for the screen. Locked, the controls stay hidden and
// a touch only flashes the hint; unlocked, they show and hide again after kHideMs. Timers die with
// this object.
class ViewerControls : public QObject {
    Q_OBJECT
public:
    static constexpr int kHideMs = 3000;
    static constexpr int kLockHintMs = 1500;

    // mayHide: whether the hide timer, when it fires, hides the controls (image pages keep them).
    explicit ViewerControls(std::function<bool()> mayHide, QObject *parent = nullptr);

    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    bool locked() const { return m_locked; }
    bool lockHintVisible() const { return m_lockHintVisible; }
    int aspectModeIndex() const { return m_aspectModeIndex; }
    double speed() const { return m_speed; }

    // A touch: shows them and restarts the timer, or flashes the hint while locked.
    void show();
    void startHideTimer();
    void toggleLock();
    void flashLockHint();
    // Unlocked when locked (a back request): true when it was.
    bool unlock();
    // The next of the four aspect modes.
    void cycleAspectMode();
    // False for a speed that is no speed (zero or less).
    bool setSpeed(double speed);
    // The screen goes: no timer fires any more.
    void stop();

    // "fit", "fill", "16:9", "4:3" (any index, taken round the four).
    static QString aspectModeName(int index);
    // 0.25x, 1.0x, 2.0x.
    static QString speedLabel(double speed);

signals:
    void visibleChanged();
    void lockChanged();
    void aspectModeChanged();
    void speedChanged();

private:
    std::function<bool()> m_mayHide;
    bool m_visible = true;
    platform::TimerHandle m_hideTimer;
    bool m_locked = false;
    bool m_lockHintVisible = false;
    platform::TimerHandle m_lockHintTimer;
    int m_aspectModeIndex = 0;
    double m_speed = 1.0;
};

} // namespace corvane::video
