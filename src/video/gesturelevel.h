#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvane::video {

// The level a vertical drag over the video sets (the volume; the desktop has no application
// brightness) and its HUD: the drag moves it from where it started by the distance over 0.8 of
// the window's height, within 0 and 1, and the HUD hides 600 ms after the drag ends.
class GestureLevel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double value READ value NOTIFY changed)
    Q_PROPERTY(bool hudShown READ hudShown NOTIFY changed)
    Q_PROPERTY(bool brightness READ brightness NOTIFY changed)
public:
    explicit GestureLevel(QObject *parent = nullptr);
    ~GestureLevel() override;

    // A drag from the level now.
    void begin(double level);
    // dy: how far the drag went down since its last step. The level it is at now.
    double move(double dy, double windowHeight);
    void end();

    double value() const { return m_value; }
    bool hudShown() const { return m_hudShown; }
    bool brightness() const { return m_brightness; }

signals:
    void changed();

private:
    double m_atStart = 0.5;
    double m_accumulated = 0;
    double m_value = 0.5;
    bool m_hudShown = false;
    bool m_brightness = false;
    platform::TimerHandle m_hideTimer;
};

} // namespace corvane::video
