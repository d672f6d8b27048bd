#pragma once

#include "audio/audioerrors.h"
#include "audio/audioservices.h"
#include "audio/crossfade.h"
#include "audio/durationclip.h"
#include "audio/localstart.h"
#include "audio/nowplayingart.h"
#include "audio/nowplayingfeed.h"
#include "audio/playbackhooks.h"
#include "audio/playbackmodes.h"
#include "audio/playeractivity.h"
#include "audio/playbacksession.h"
#include "audio/playqueue.h"
#include "audio/queuerunner.h"
#include "audio/remotestart.h"
#include "audio/librarytrack.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/mediaplayer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace corvane::audio {

// The process's audio engine and its one face: the main player, the transport and the choice of who
// loads the current item. It builds one owner per job, wires them together and hands them to its
// callers: the play queue (order, shuffle, repeat, current index), the modes the preferences keep,
// the runs through the queue (starts, jumps, auto-advance, rollback, edits), the published records
// (playback state, queue, current item), the duration override and its clip, the now-playing art,
// the online start (cache, stream, download fallback, start guard, recovery, prefetch), the crossfade
// on the second player and the main player's activity. The audio screens, the media viewer, the
// widget router and the sleep timer drive it and its owners and follow its signals; everything runs
// on the UI thread.
class AudioManager : public QObject {
    Q_OBJECT
public:
    using Services = AudioServices;

    static const platform::PlayerBuffering &mainPlayerBuffering();
    static const platform::PlayerBuffering &fadePlayerBuffering();

    // Unset services take the process's own. Throws when a player cannot be made (no playback
    // back-end).
    explicit AudioManager(Services services, QObject *parent = nullptr);
    ~AudioManager() override;

    // The engine; throws std::logic_error before initAudioService has made it.
    static AudioManager &instance();
    static bool exists();

    platform::MediaPlayer &player() const { return *m_player; }

    // The owners.
    const PlayQueue &playQueue() const { return m_playQueue; }
    QueueRunner &runner() { return m_runner; }
    PlaybackModes &modes() { return m_modes; }
    DurationClip &durationClip() { return m_duration; }
    const DurationClip &durationClip() const { return m_duration; }
    NowPlayingArt &art() { return m_art; }
    NowPlayingFeed &feed() { return m_feed; }
    const NowPlayingFeed &feed() const { return m_feed; }
    RemoteStart &remote() { return m_remote; }
    const RemoteStart &remote() const { return m_remote; }
    Crossfade &crossfade() { return m_crossfade; }
    const Crossfade &crossfade() const { return m_crossfade; }
    const PlayerActivity &activity() const { return m_activity; }
    const PlaybackSession &session() const { return m_session; }

    // Transport.
    QCoro::Task<void> play();
    void pause();
    QCoro::Task<void> stop();
    QCoro::Task<platform::Status> seek(qint64 positionMs);
    QCoro::Task<platform::Status> fastForward();
    QCoro::Task<platform::Status> rewind();
    void setSpeed(double speed);
    bool playing() const { return m_player->playing(); }
    qint64 position() const { return m_player->positionMs(); }
    double speed() const { return m_player->speed(); }

    // Whether the queue walks on by itself, and the media-preview target a notification returns to.
    void setAutoAdvanceEnabled(bool enabled);
    void setMediaPreviewNotificationPlaylist(const QStringList &files) { m_session.setMediaPreviewPlaylist(files); }
    void setMediaPreviewNotificationUrl(const QString &url) { m_session.setMediaPreviewUrl(url); }
    void clearMediaPreviewNotificationTarget() { m_session.clearMediaPreviewTarget(); }

    // Loads the current item (an online track through the online start, else the queue's file) and
    // plays it from the position.
    QCoro::Task<void> loadAndPlay(std::optional<qint64> initialPositionMs = std::nullopt);
    int loadGeneration() const { return m_loadGeneration; }

signals:
    void autoMixChanged(bool enabled);
    void shuffleChanged(bool enabled);
    void repeatModeChanged(corvane::audio::AudioRepeatMode mode);
    // After a successful start, a restored snapshot, a queue move, a crossfade handoff and the
    // same-track shortcut.
    void currentIndexChanged(int index);
    void resolvingChanged(bool resolving);
    // The index of an item that failed to start.
    void advanceFailed(int index);
    // The effective duration after a change (-1: none).
    void durationChanged(qint64 durationMs);
    void playingChanged(bool playing);
    void positionChanged(qint64 positionMs);
    void playerStateChanged(bool playing, corvane::platform::ProcessingState state);
    void playbackActiveChanged(bool active);
    void playbackStateChanged();
    void queueChanged();
    void currentItemChanged();

private:
    // The services with the process's own in the unset members, and the two players made with them.
    struct Parts {
        Services services;
        std::unique_ptr<platform::MediaPlayer> main;
        std::unique_ptr<platform::MediaPlayer> fade;
    };
    static Parts prepare(Services services);
    AudioManager(Parts parts, QObject *parent);
    PlaybackHooks hooks();
    Crossfade::Gate crossfadeGate();
    DurationClip::Hooks durationHooks();
    QueueRunner::Engine runnerEngine();

    void wirePlayer();
    void connectOwners();
    void setResolving(bool resolving) { m_activity.setResolving(resolving); }
    void emitIndex();
    QCoro::Task<void> beginExplicitSelectionSwitch();
    QCoro::Task<void> recoverFromAudioError();

    Services m_services;
    std::unique_ptr<platform::MediaPlayer> m_player;
    PlaybackSession m_session;
    PlayQueue m_playQueue;
    DurationClip m_duration;
    NowPlayingArt m_art;
    NowPlayingFeed m_feed;
    LocalStart m_local;
    RemoteStart m_remote;
    Crossfade m_crossfade;
    QueueRunner m_runner;
    PlaybackModes m_modes;
    // Last, so that it hears each player event after the owners and before the engine's own wiring.
    PlayerActivity m_activity;

    bool m_recoveringFromError = false;
    int m_loadGeneration = 0;
};

// Makes the one engine (once) and answers it; its start-up (preferences, prebuffer purge) runs on.
// Fails when no playback back-end can make its players.
QCoro::Task<AudioManager *> initAudioService(AudioManager::Services services);

} // namespace corvane::audio

Q_DECLARE_METATYPE(corvane::audio::AudioRepeatMode)
