#pragma once

#include "platform/clock.h"
#include "platform/mediaplayer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace corvane::platform {
class VideoPlayer;
}

namespace corvane::video {

struct StreamOption;

// The second player of the online page: for a video-only stream it plays the matching audio-only
// stream and keeps it in step with the video once a second (play state, and a seek when the two
// are more than 300 ms apart; a video that says it plays but has not moved for 2 s is stalled, and
// the audio waits). Owned by the online video page, which mutes its video while a sidecar runs.
class OnlineAudioSidecar : public QObject {
    Q_OBJECT
public:
    static constexpr int kSyncMs = 1000;
    static constexpr qint64 kMaxDriftMs = 300;
    static constexpr qint64 kStallMs = 2000;

    // factory: the audio players (empty: none, and the video plays without its sound).
    explicit OnlineAudioSidecar(platform::MediaPlayerFactory factory, QObject *parent = nullptr);
    ~OnlineAudioSidecar() override;

    // Starts, keeps or ends the sidecar for an option of the quality list.
    QCoro::Task<> ensureFor(StreamOption option, platform::VideoPlayer *video, double speed);
    // One step of keeping in step (the timer's).
    QCoro::Task<> syncOnce();
    // Play and pause follow the video's at once (every change of the video).
    void mirror();
    void setSpeed(double speed);
    void stop();

    platform::MediaPlayer *player() const { return m_player.get(); }
    QString url() const { return m_url; }

signals:
    // player() now names another player, or none.
    void playerChanged();

private:
    void synchronise(qint64 videoMs, qint64 drift);
    void scheduleSync();

    platform::MediaPlayerFactory m_factory;
    std::unique_ptr<platform::MediaPlayer> m_player;
    QPointer<platform::VideoPlayer> m_video;
    QString m_url;
    platform::TimerHandle m_timer;
    qint64 m_lastVideoMs = 0;
    qint64 m_lastProgressAt = 0;
    bool m_stalled = false;
    // Bumped by every start and stop, so a start that finishes late installs nothing.
    quint64 m_generation = 0;
};

} // namespace corvane::video
