#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::video {

// The HUD of double taps on a side of the video: the seconds they have sought so far and which
// way. Taps the same way while it shows add ten seconds each; it hides 700 ms after the last one.
class GestureTapSeek : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool forward READ forward NOTIFY changed)
    Q_PROPERTY(int seconds READ seconds NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    static constexpr int kStepSeconds = 10;

    explicit GestureTapSeek(QObject *parent = nullptr);
    ~GestureTapSeek() override;

    // One double tap that sought ten seconds forward or back.
    void add(bool forward);

    bool shown() const { return m_shown; }
    bool forward() const { return m_forward; }
    int seconds() const { return m_seconds; }
    QString text() const;

signals:
    void changed();

private:
    int m_seconds = 0;
    bool m_forward = true;
    bool m_shown = false;
    platform::TimerHandle m_hideTimer;
};

} // namespace corvane::video
