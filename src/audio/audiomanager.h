#pragma once

#include "audio/audiometadataservice.h"
#include "library/librarytrack.h"
#include "platform/clock.h"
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

namespace corvane::platform {
class Paths;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::audio {

enum class AudioRepeatMode { Off, All, One };
// "off", "all", "one".
QString repeatModeName(AudioRepeatMode mode);
// The mode of a stored name; off for any other text.
AudioRepeatMode repeatModeFromName(const QString &name);

// A now-playing record: what the screens, the play history and the widget mirror show of a queue
// entry. Extras carry filePath, path, kind, trackId and url.
struct MediaItem {
    QString id;
    QString title;
    QString album;
    QString artist;
    std::optional<qint64> durationMs;
    QUrl artUri;
    QVariantMap extras;
    bool operator==(const MediaItem &) const = default;
};

enum class PlaybackControl { Rewind, Play, Pause, FastForward, Previous, Next };

// The published playback state, rebuilt from the main player on each of its events.
struct PlaybackState {
    QList<PlaybackControl> controls;
    platform::ProcessingState processingState = platform::ProcessingState::Idle;
    bool playing = false;
    qint64 positionMs = 0;
    qint64 bufferedPositionMs = 0;
    double speed = 1.0;
    int queueIndex = 0;
    AudioRepeatMode repeatMode = AudioRepeatMode::Off;
    bool shuffleAll = false;
};

// A load that a newer load or a stop has overtaken.
class StaleAudioLoadException : public std::exception {
public:
    const char *what() const noexcept override { return "Stale audio load ignored because a newer track was selected."; }
};

// A start that failed; the message is what the player or the file system said.
class AudioError : public std::exception {
public:
    explicit AudioError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A catalogue length for a song, with how well the catalogue matched it.
struct TrackDurationLookup {
    qint64 durationMs = 0;
    int score = 0;
    QString catalogue;
};

// The process's audio engine: the main player, a second player for crossfades, the file or track
// queue, the playback modes, and the published state (playback state, queue, current item). The
// audio screens, the media viewer, the widget router and the sleep timer drive it through its
// operations and follow its signals; everything runs on the UI thread. Online tracks, crossfades,
// prefetch and the catalogue lookups are the online-audio issue's; their hooks here answer least:
// an online item fails to start with a clear error, lengths are unknown, nothing is prefetched.
class AudioManager : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kAutoMixKey{"audio_auto_mix_enabled"};
    static constexpr QLatin1StringView kShuffleKey{"audio_shuffle_enabled"};
    static constexpr QLatin1StringView kRepeatModeKey{"audio_repeat_mode"};
    static constexpr QLatin1StringView kAutoMixDefaultOnKey{"audio_auto_mix_default_on_v3"};
    static constexpr int kShuffleHistoryLimit = 100;
    static constexpr int kMaxAdvanceAttempts = 10;

    // What the engine uses of the rest of the system; unset members take the process's own.
    struct Services {
        platform::MediaPlayerFactory createPlayer;
        platform::PrefsStore *prefs = nullptr;
        const platform::Paths *paths = nullptr;
        // Each takes its texts by reference and copies what it keeps before its first wait.
        // Tags of a local file.
        std::function<QCoro::Task<AudioMetadata>(const QString &path)> readTags;
        // A catalogue length for artist and title (none: not found).
        std::function<QCoro::Task<std::optional<TrackDurationLookup>>(const QString &artist, const QString &title)>
            fetchTrackDurationScored;
        // A length the link resolver holds for a source link.
        std::function<std::optional<qint64>(const QString &sourceUrl)> cachedDurationFor;
        // The length of a video-site video.
        std::function<QCoro::Task<std::optional<qint64>>(const QString &videoId)> durationForYouTubeId;
    };

    static const platform::PlayerBuffering &mainPlayerBuffering();
    static const platform::PlayerBuffering &fadePlayerBuffering();

    // Throws when a player cannot be made (no playback back-end).
    explicit AudioManager(Services services, QObject *parent = nullptr);
    ~AudioManager() override;

    // The engine; throws std::logic_error before initAudioService has made it.
    static AudioManager &instance();
    static bool exists();

    platform::MediaPlayer &player() const { return *m_player; }
    platform::MediaPlayer &fadePlayer() const { return *m_fadePlayer; }

    // Transport.
    QCoro::Task<void> play();
    void pause();
    QCoro::Task<void> stop();
    QCoro::Task<platform::Status> seek(qint64 positionMs);
    QCoro::Task<platform::Status> fastForward();
    QCoro::Task<platform::Status> rewind();
    void setSpeed(double speed);

    // Starting a queue and moving through it; each fails with the start's error after the rollback.
    QCoro::Task<void> playPlaylist(QStringList files, int startIndex);
    struct TrackOptions {
        bool autoAdvance = true;
        bool forceQueueReload = false;
        std::optional<qint64> initialPositionMs;
        bool strictOrder = false;
    };
    QCoro::Task<void> playTracks(QList<library::LibraryTrack> tracks, int startIndex);
    QCoro::Task<void> playTracks(QList<library::LibraryTrack> tracks, int startIndex, TrackOptions options);
    QCoro::Task<void> skipToIndex(int index);
    QCoro::Task<void> skipToNext();
    QCoro::Task<void> skipToPrevious();
    // The end of the current item (the player's completion and the soft clip run it).
    void onComplete();

    // Modes.
    void setShuffleEnabled(bool enabled);
    void setLocalRepeatMode(AudioRepeatMode mode);
    void cycleRepeatMode();
    void setAutoMix(bool enabled);
    void setAutoAdvanceEnabled(bool enabled);
    void setMediaPreviewNotificationPlaylist(const QStringList &files);
    void setMediaPreviewNotificationUrl(const QString &url);
    void clearMediaPreviewNotificationTarget();
    void purgePrebufferCache();
    QString prebufferDir() const;

    // Loading and the duration override.
    QCoro::Task<void> loadAndPlay(std::optional<qint64> initialPositionMs = std::nullopt);
    std::optional<qint64> effectiveDurationValue() const;
    std::optional<qint64> durationOverride() const { return m_durationOverride; }
    void setDurationOverride(qint64 durationMs);
    void clearDurationOverride();
    void emitEffectiveDuration();
    qint64 clampSeekTarget(qint64 positionMs) const;
    void armSoftClipWatcher(const QString &itemId, qint64 clipMs, int generation);
    QCoro::Task<void> clipLocalFileDurationAfterLoad(QString file);
    QCoro::Task<void> applyKnownRealDuration(std::optional<library::LibraryTrack> track);
    QCoro::Task<void> maybeApplyAuthoritativeSourceDurationClip(qint64 durationMs, QString trackId);
    QCoro::Task<void> maybeApplySoftDurationClip(QString artist, QString trackId, QString title);

    // Now-playing records.
    MediaItem buildMinimalMediaItem(const QString &file) const;
    MediaItem buildMinimalMediaItemForTrack(const library::LibraryTrack &track) const;
    QCoro::Task<MediaItem> buildMediaItem(QString file);
    QCoro::Task<void> enhanceCurrentFileMediaItem(QString file);
    QCoro::Task<std::optional<QByteArray>> extractArt(QString file);

    // Read access.
    bool playing() const;
    std::optional<qint64> duration() const { return effectiveDurationValue(); }
    qint64 position() const;
    double speed() const;
    // The file queue's entry at the index (beside a track queue: empty for an online track).
    std::optional<QString> currentFile() const;
    std::optional<library::LibraryTrack> currentTrack() const;
    int playlistLength() const { return effectiveLen(); }
    int effectiveLen() const;
    QStringList playlistSnapshot() const { return m_fileQueue; }
    QList<library::LibraryTrack> trackQueue() const { return m_trackQueue; }
    bool hasTrackQueue() const { return !m_trackQueue.isEmpty(); }
    std::optional<QByteArray> currentArtBytes() const;
    int currentIndex() const { return m_currentIndex; }
    bool shuffleEnabled() const { return m_shuffleEnabled; }
    AudioRepeatMode repeatMode() const { return m_repeatMode; }
    bool resolving() const { return m_resolving; }
    bool autoMixEnabled() const { return m_autoMixEnabled; }
    bool autoAdvanceEnabled() const { return m_autoAdvanceEnabled; }
    bool strictOrder() const { return m_strictOrder; }
    QList<int> shuffleHistory() const { return m_shuffleHistory; }
    bool stopRequested() const { return m_stopRequested; }
    bool userPaused() const { return m_userPaused; }
    int loadGeneration() const { return m_loadGeneration; }
    QStringList mediaPreviewPlaylist() const { return m_mediaPreviewPlaylist; }
    std::optional<QString> mediaPreviewUrl() const { return m_mediaPreviewUrl; }
    // Playing, ready and nothing being resolved.
    bool playbackActive() const;

    // The published values.
    const PlaybackState &playbackState() const { return m_playbackState; }
    const QList<MediaItem> &queue() const { return m_queue; }
    const std::optional<MediaItem> &currentItem() const { return m_currentItem; }

    bool currentTrackMatchesId(const QString &id) const;
    std::optional<QString> currentLoadedTrackId() const;
    // The draw of the shuffle pick (tests replace the secure source).
    void setShuffleDraw(std::function<int(int count)> draw) { m_shuffleDraw = std::move(draw); }
    // The index next and auto-advance go to from index: in order, or the shuffle pick.
    std::optional<int> nextIndexFrom(int index);

signals:
    void autoMixChanged(bool enabled);
    void shuffleChanged(bool enabled);
    void repeatModeChanged(corvane::audio::AudioRepeatMode mode);
    // After a successful start, a restored snapshot, a queue move and the same-track shortcut.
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
    struct Snapshot {
        QStringList files;
        QList<library::LibraryTrack> tracks;
        int index = 0;
    };

    void wirePlayer();
    void loadPlaybackPrefs();
    void publishPlaybackState();
    void setResolving(bool resolving);
    void emitIndex();
    void endExplicitSelectionSwitch() { m_explicitSelectionSwitching = false; }
    QCoro::Task<void> beginExplicitSelectionSwitch();
    void throwIfStaleLoad(int generation) const;
    QCoro::Task<void> forceExpectedStartPosition(platform::MediaPlayer &player, qint64 expectedMs);
    static qint64 safeStartPosition(std::optional<qint64> positionMs);
    QCoro::Task<void> loadAndPlayRemote(library::LibraryTrack track, int generation, qint64 startMs);
    void clearActiveRemote();
    void cancelRemoteStartGuard(bool resetAttempts);
    void resetFadeForNewTrack();
    QCoro::Task<void> stopFadePlayer();
    QCoro::Task<void> abortCrossfadeAndRestore();
    void maybePrefetchNext();
    void maybeStartFadeOut();
    QCoro::Task<void> recoverFromAudioError();
    void cancelSoftClip();
    void publishQueue();
    void publishCurrentItem(const MediaItem &item);
    Snapshot snapshot() const;
    void restorePlaybackSnapshot(int index, const QStringList &files, const QList<library::LibraryTrack> &tracks);
    // The media-preview target and auto-advance that a start replaces and its rollback puts back.
    struct PreviewTarget {
        QStringList playlist;
        std::optional<QString> url;
        bool autoAdvance = true;
    };
    PreviewTarget previewTarget() const;
    // The rollback of a failed start (the target put back when given).
    void rollBack(std::exception_ptr failure, int failedIndex, const Snapshot &snap, const std::optional<PreviewTarget> &target);
    // Loads the user's choice now current; after a failure the rollback, then the failure passed on.
    QCoro::Task<void> loadSelection(int index, Snapshot snap, std::optional<PreviewTarget> target,
                                    std::optional<qint64> initialPositionMs);
    bool isAlreadyCurrentTrackRequest(const library::LibraryTrack &track) const;
    static bool sameLibraryTrackIdentity(const library::LibraryTrack &a, const library::LibraryTrack &b);
    static QString normalisePlayablePath(const QString &path);
    void rememberShuffleHistory(int index);
    std::optional<int> pickShuffledNextIndex(int from);
    QCoro::Task<void> advanceToNextPlayable();
    std::optional<qint64> playerDurationMs() const;
    void updatePlaybackActive();

    Services m_services;
    std::unique_ptr<platform::MediaPlayer> m_player;
    std::unique_ptr<platform::MediaPlayer> m_fadePlayer;

    QStringList m_fileQueue;
    QList<library::LibraryTrack> m_trackQueue;
    int m_currentIndex = 0;
    QStringList m_mediaPreviewPlaylist;
    std::optional<QString> m_mediaPreviewUrl;
    bool m_autoAdvanceEnabled = true;
    bool m_strictOrder = false;
    std::optional<QString> m_activeRemoteTrackId;
    std::optional<QString> m_activeRemoteUrl;
    bool m_autoMixEnabled = true;
    bool m_shuffleEnabled = false;
    AudioRepeatMode m_repeatMode = AudioRepeatMode::Off;
    QList<int> m_shuffleHistory;
    std::function<int(int count)> m_shuffleDraw;
    int m_fadeStartedForIndex = -1;
    bool m_crossfadeHandoffActive = false;
    platform::TimerHandle m_crossfadeTimer;
    bool m_resolving = false;
    bool m_userPaused = false;
    bool m_stopRequested = false;
    bool m_recoveringFromError = false;
    bool m_explicitSelectionSwitching = false;
    int m_loadGeneration = 0;
    QHash<QString, std::optional<QByteArray>> m_artBytesByPath;
    std::optional<qint64> m_durationOverride;
    QMetaObject::Connection m_softClip;
    QMetaObject::Connection m_softClipRewind;
    bool m_softClipFired = false;

    PlaybackState m_playbackState;
    QList<MediaItem> m_queue;
    std::optional<MediaItem> m_currentItem;
    std::optional<qint64> m_lastPlayerDuration;
    platform::ProcessingState m_lastProcessingState = platform::ProcessingState::Idle;
    bool m_lastPlaying = false;
    bool m_playbackActive = false;
};

// Makes the one engine (once) and answers it; its start-up (preferences, prebuffer purge) runs on.
// Fails when no playback back-end can make its players.
QCoro::Task<AudioManager *> initAudioService(AudioManager::Services services = {});

} // namespace corvane::audio

Q_DECLARE_METATYPE(corvane::audio::AudioRepeatMode)
