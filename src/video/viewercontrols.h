#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

namespace corvane::video {

// The media viewer's controls: whether they show, the timer that hides them, the lock with its
// hint, the aspect mode and the speed chosen for the screen. Locked, the controls stay hidden and
// a touch only flashes the hint; unlocked, they show and hide again after kHideMs. Timers die with
// this object.
class ViewerControls : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY lockChanged)
    Q_PROPERTY(bool lockHintVisible READ lockHintVisible NOTIFY lockChanged)
    Q_PROPERTY(int aspectModeIndex READ aspectModeIndex NOTIFY aspectModeChanged)
    Q_PROPERTY(QString aspectMode READ aspectMode NOTIFY aspectModeChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY speedChanged)
public:
    // The viewer's playback speeds, slowest first.
    static constexpr double kSpeeds[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    static constexpr int kHideMs = 3000;
    static constexpr int kLockHintMs = 1500;

    // mayHide: whether the hide timer, when it fires, hides the controls (image pages keep them).
    explicit ViewerControls(std::function<bool()> mayHide, QObject *parent = nullptr);

    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    bool locked() const { return m_locked; }
    bool lockHintVisible() const { return m_lockHintVisible; }
    int aspectModeIndex() const { return m_aspectModeIndex; }
    QString aspectMode() const { return aspectModeName(m_aspectModeIndex); }
    double speed() const { return m_speed; }
    QString speedText() const { return speedLabel(m_speed); }

    // A touch: shows them and restarts the timer, or flashes the hint while locked.
    Q_INVOKABLE void show();
    Q_INVOKABLE void startHideTimer();
    Q_INVOKABLE void toggleLock();
    Q_INVOKABLE void flashLockHint();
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
    // 0.25x, 1.0x, 2.0x.
    Q_INVOKABLE static QString speedLabel(double speed);
    // The speed dialog's rows.
    Q_INVOKABLE static QVariantList speeds();
    // 03:07, 1:02:03.
    Q_INVOKABLE static QString fmtDur(qint64 ms);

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
