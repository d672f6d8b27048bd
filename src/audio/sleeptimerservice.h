#pragma once

#include "platform/clock.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>

#include <optional>

namespace corvane::audio {

// Pauses playback after a chosen time or at the end of the current track, as the pause control
// does. The player's sleep-timer sheet shows and sets it; the countdown follows the wall clock of
// the installed Clock, so a late tick shows the true time left. Nothing is kept across runs.
class SleepTimerService : public QObject {
    Q_OBJECT
    // Milliseconds left of a countdown; -1 when none runs.
    Q_PROPERTY(qint64 remainingMs READ remainingMs NOTIFY remainingChanged)
    Q_PROPERTY(bool endOfTrack READ endOfTrack NOTIFY endOfTrackChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
public:
    explicit SleepTimerService(QObject *parent = nullptr);
    ~SleepTimerService() override;

    std::optional<qint64> remaining() const { return m_remainingMs; }
    qint64 remainingMs() const { return m_remainingMs.value_or(-1); }
    bool endOfTrack() const { return m_endOfTrack; }
    bool isActive() const { return m_remainingMs.has_value() || m_endOfTrack; }

    // A countdown of that length, replacing whatever ran.
    void start(qint64 durationMs);
    // Pauses when the playing item changes or the main player completes. Throws the engine's
    // not-initialised error before it exists.
    void startEndOfTrack();
    void cancel();
    // Cancels, then pauses the engine.
    void fire();

signals:
    void remainingChanged();
    void endOfTrackChanged();
    void activeChanged();

private:
    void tick();
    void setRemaining(std::optional<qint64> remainingMs);
    void setEndOfTrack(bool on);

    std::optional<qint64> m_remainingMs;
    bool m_endOfTrack = false;
    platform::TimerHandle m_ticker;
    std::optional<QDateTime> m_endsAt;
    QMetaObject::Connection m_indexWatch;
    QMetaObject::Connection m_stateWatch;
};

} // namespace corvane::audio
