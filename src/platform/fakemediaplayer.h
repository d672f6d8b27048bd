#pragma once

#include "platform/clock.h"
#include "platform/mediaplayer.h"
#include "platform/videoplayer.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace corvane::platform {

// A scripted player for tests, in virtual time: loads, seeks and playback advance only on the
// installed Clock (a FakeClock), and each source behaves as its script says. Every call is written
// to calls() so that a test can tell whether the player was touched.
class FakeMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    struct SourceScript {
        std::optional<qint64> durationMs = 180000;
        // The length shows up this long after the load is done (0: with the load).
        qint64 durationAfterMs = 0;
        qint64 loadMs = 0;
        // Loads of these kinds fail; failAll makes every load fail.
        QList<MediaSource::Kind> failingKinds{};
        bool failAll = false;
        // The first loads of the source fail (counted over every player of the script).
        int failFirstLoads = 0;
        QString error = QStringLiteral("Source error: cannot open");
        // Loaded and ready, but playback never moves (a stream that stays silent).
        bool silent = false;
        // Playback stalls here and the player stays buffering (0: buffering from the load on).
        std::optional<qint64> stallAtMs{};
        // A video's picture, known once the load is done.
        QSize videoSize{};
    };
    // The scripts of all players made from one factory, by file path or network URL text.
    struct Script {
        QHash<QString, SourceScript> sources;
        SourceScript fallback;
        // Loads so far, by target.
        QHash<QString, int> loads;
        const SourceScript &forTarget(const QString &target) const;
    };

    FakeMediaPlayer(std::shared_ptr<Script> script, PlayerBuffering buffering, QObject *parent = nullptr);
    ~FakeMediaPlayer() override;

    // Audio players over scripted engines, for the audio engine or a viewer; every player made is appended to made.
    static MediaPlayerFactory factory(std::shared_ptr<Script> script, QList<QPointer<FakeMediaPlayer>> *made);
    // Video players over scripted engines (no pictures); every player made is appended to made.
    static VideoPlayerFactory videoFactory(std::shared_ptr<Script> script, QList<QPointer<VideoPlayer>> *made);

    const PlayerBuffering &buffering() const { return m_buffering; }
    const QStringList &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // The source now loaded (its path or URL text), empty when idle.
    QString loadedTarget() const { return m_target; }
    // Moves playback to ms at once (a test's jump towards the end).
    void jumpTo(qint64 ms);
    // The loaded source fails while playing.
    void failPlayback(const QString &message);
    // Position updates come every tickMs of playback.
    void setTickMs(qint64 ms) { m_tickMs = qMax<qint64>(1, ms); }

    QCoro::Task<Status> load(MediaSource source, qint64 startMs = 0) override;
    QCoro::Task<void> stop() override;
    void play() override;
    void pause() override;
    QCoro::Task<Status> seek(qint64 positionMs) override;
    void setVolume(double volume) override;
    void setSpeed(double speed) override;

    bool playing() const override { return m_playing; }
    ProcessingState processingState() const override { return m_state; }
    qint64 positionMs() const override { return m_positionMs; }
    std::optional<qint64> durationMs() const override { return m_durationMs; }
    qint64 bufferedPositionMs() const override { return m_positionMs; }
    double speed() const override { return m_speed; }
    double volume() const override { return m_volume; }
    QSize videoSize() const override { return m_videoSize; }

private:
    void setState(ProcessingState state);
    void setPlaying(bool playing);
    void scheduleTick();
    void tick();

    std::shared_ptr<Script> m_script;
    PlayerBuffering m_buffering;
    QStringList m_calls;
    QString m_target;
    quint64 m_loadSeq = 0;
    bool m_playing = false;
    ProcessingState m_state = ProcessingState::Idle;
    qint64 m_positionMs = 0;
    std::optional<qint64> m_durationMs;
    std::optional<qint64> m_scriptDurationMs;
    bool m_silent = false;
    std::optional<qint64> m_stallAtMs;
    QSize m_videoSize;
    double m_speed = 1.0;
    double m_volume = 1.0;
    qint64 m_tickMs = 100;
    TimerHandle m_tick;
};

} // namespace corvane::platform
