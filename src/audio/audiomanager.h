#pragma once

#include "audio/audioartworkservice.h"
#include "audio/audioerrors.h"
#include "audio/audiometadataservice.h"
#include "audio/audiourlservice.h"
#include "audio/crossfade.h"
#include "audio/durationclip.h"
#include "audio/localstart.h"
#include "audio/nowplayingart.h"
#include "audio/nowplayingfeed.h"
#include "audio/playbackhooks.h"
#include "audio/playbackmodes.h"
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

namespace corvane::platform {
class HttpClient;
class Paths;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::audio {

// The process's audio engine and its one face: the main player, the transport and the choice of who
// loads the current item. It owns one owner per job and forwards to them: the play queue (order,
// shuffle, repeat, current index), the modes the preferences keep, the runs through it (starts,
// jumps, auto-advance, rollback, edits), the published records (playback state, queue, current item),
// the duration override and its clip, the now-playing art, the start of a file on the disk, the
// online start (cache, stream, download fallback, start guard, recovery, prefetch) and the crossfade
// on the second player. The audio screens, the media viewer, the widget router and the sleep timer
// drive it through its operations and follow its signals; everything runs on the UI thread.
class AudioManager : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kAutoMixKey = PlaybackModes::kAutoMixKey;
    static constexpr QLatin1StringView kShuffleKey = PlaybackModes::kShuffleKey;
    static constexpr QLatin1StringView kRepeatModeKey = PlaybackModes::kRepeatModeKey;
    static constexpr QLatin1StringView kAutoMixDefaultOnKey = PlaybackModes::kAutoMixDefaultOnKey;
    static constexpr int kShuffleHistoryLimit = PlayQueue::kShuffleHistoryLimit;
    static constexpr int kMaxAdvanceAttempts = QueueRunner::kMaxAdvanceAttempts;

    static constexpr qint64 kCrossfadeWindowMs = Crossfade::kCrossfadeWindowMs;
    static constexpr qint64 kCachedAudioMinBytes = RemoteStart::kCachedAudioMinBytes;

    // What the engine uses of the rest of the system; unset members take the process's own.
    struct Services {
        platform::MediaPlayerFactory createPlayer;
        platform::PrefsStore *prefs = nullptr;
        const platform::Paths *paths = nullptr;
        // Artwork downloads and the download fallback.
        platform::HttpClient *http = nullptr;
        // Each takes its texts by reference and copies what it keeps before its first wait.
        // Tags of a local file.
        std::function<QCoro::Task<AudioMetadata>(const QString &path)> readTags;
        // The music catalogue: a length, art bytes and the art's disk-cache file for artist and title.
        std::function<QCoro::Task<std::optional<TrackDurationLookup>>(const QString &artist, const QString &title)>
            fetchTrackDurationScored;
        std::function<QCoro::Task<std::optional<QByteArray>>(const QString &artist, const QString &title)> fetchArtwork;
        std::function<QCoro::Task<std::optional<QString>>(const QString &artist, const QString &title)> cachedArtworkFile;
        // The link resolver: a resolution (fails with its exception), forgetting and priming its
        // cache, the length it holds for a source link, and the length of a video-site video.
        std::function<QCoro::Task<ResolvedAudio>(const QString &link)> resolve;
        std::function<void(const QString &link)> forget;
        std::function<void(const ResolvedAudio &audio)> prime;
        std::function<std::optional<qint64>(const QString &sourceUrl)> cachedDurationFor;
        std::function<QCoro::Task<std::optional<qint64>>(const QString &videoId)> durationForYouTubeId;
        // The app's logo, copied out as the cover of last resort.
        QString appLogoAsset;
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
    platform::MediaPlayer &fadePlayer() const { return m_crossfade.fadePlayer(); }

    // Transport.
    QCoro::Task<void> play();
    void pause();
    QCoro::Task<void> stop();
    QCoro::Task<platform::Status> seek(qint64 positionMs);
    QCoro::Task<platform::Status> fastForward();
    QCoro::Task<platform::Status> rewind();
    void setSpeed(double speed);

    // Starting a queue and moving through it; each fails with the start's error after the rollback.
    QCoro::Task<void> playPlaylist(QStringList files, int startIndex)
    {
        return m_runner.playPlaylist(std::move(files), startIndex);
    }
    using TrackOptions = QueueRunner::TrackOptions;
    QCoro::Task<void> playTracks(QList<LibraryTrack> tracks, int startIndex);
    QCoro::Task<void> playTracks(QList<LibraryTrack> tracks, int startIndex, TrackOptions options)
    {
        return m_runner.playTracks(std::move(tracks), startIndex, std::move(options));
    }
    QCoro::Task<void> skipToIndex(int index) { return m_runner.skipToIndex(index); }
    QCoro::Task<void> skipToNext() { return m_runner.skipToNext(); }
    QCoro::Task<void> skipToPrevious() { return m_runner.skipToPrevious(); }
    // The end of the current item (the player's completion and the soft clip run it).
    void onComplete() { m_runner.onComplete(); }

    // Editing the playing queue; none of these touches the players unless the manager is empty.
    QCoro::Task<void> moveQueueItem(int from, int to) { return m_runner.moveQueueItem(from, to); }
    QCoro::Task<bool> appendTracksToCurrentQueue(QList<LibraryTrack> tracks, QString forTrackId)
    {
        return m_runner.appendTracksToCurrentQueue(std::move(tracks), std::move(forTrackId));
    }
    QCoro::Task<bool> addTrackToQueue(LibraryTrack track) { return m_runner.addTrackToQueue(std::move(track)); }
    QCoro::Task<bool> addFileToQueue(QString file) { return m_runner.addFileToQueue(std::move(file)); }
    QCoro::Task<bool> playNextTrack(LibraryTrack track) { return m_runner.playNextTrack(std::move(track)); }
    QCoro::Task<bool> playNextFile(QString file) { return m_runner.playNextFile(std::move(file)); }

    // Modes.
    void setShuffleEnabled(bool enabled) { m_modes.setShuffleEnabled(enabled); }
    void setLocalRepeatMode(AudioRepeatMode mode) { m_modes.setRepeatMode(mode); }
    void cycleRepeatMode() { m_modes.cycleRepeatMode(); }
    void setAutoMix(bool enabled) { m_modes.setAutoMix(enabled); }
    void setAutoAdvanceEnabled(bool enabled);
    void setMediaPreviewNotificationPlaylist(const QStringList &files);
    void setMediaPreviewNotificationUrl(const QString &url);
    void clearMediaPreviewNotificationTarget();
    void purgePrebufferCache();
    QString prebufferDir() const;

    // Loading and the duration override.
    QCoro::Task<void> loadAndPlay(std::optional<qint64> initialPositionMs = std::nullopt);
    std::optional<qint64> effectiveDurationValue() const { return m_duration.effectiveDurationValue(); }
    std::optional<qint64> durationOverride() const { return m_duration.durationOverride(); }
    void setDurationOverride(qint64 durationMs) { m_duration.setDurationOverride(durationMs); }
    void clearDurationOverride() { m_duration.clearDurationOverride(); }
    void emitEffectiveDuration() { m_duration.emitEffectiveDuration(); }
    qint64 clampSeekTarget(qint64 positionMs) const { return m_duration.clampSeekTarget(positionMs); }
    void armSoftClipWatcher(const QString &itemId, qint64 clipMs, int generation) { m_duration.armSoftClipWatcher(itemId, clipMs, generation); }
    QCoro::Task<void> clipLocalFileDurationAfterLoad(QString file) { return m_duration.clipLocalFileDurationAfterLoad(std::move(file)); }
    QCoro::Task<void> applyKnownRealDuration(std::optional<LibraryTrack> track)
    {
        return m_duration.applyKnownRealDuration(std::move(track));
    }
    QCoro::Task<void> maybeApplyAuthoritativeSourceDurationClip(qint64 durationMs, QString trackId)
    {
        return m_duration.maybeApplyAuthoritativeSourceDurationClip(durationMs, std::move(trackId));
    }
    QCoro::Task<void> maybeApplySoftDurationClip(QString artist, QString trackId, QString title)
    {
        return m_duration.maybeApplySoftDurationClip(std::move(artist), std::move(trackId), std::move(title));
    }

    // Now-playing records and their artwork.
    MediaItem buildMinimalMediaItem(const QString &file) const { return NowPlayingArt::minimalItem(file); }
    MediaItem buildMinimalMediaItemForTrack(const LibraryTrack &track) const
    {
        return NowPlayingArt::minimalItemForTrack(track);
    }
    QCoro::Task<MediaItem> buildMediaItem(QString file) { return m_art.buildItem(std::move(file)); }
    QCoro::Task<MediaItem> buildMediaItemForTrack(LibraryTrack track) { return m_art.buildItemForTrack(std::move(track)); }
    QCoro::Task<void> enhanceCurrentFileMediaItem(QString file) { return m_feed.enhanceFile(std::move(file)); }
    QCoro::Task<void> enhanceCurrentTrackMediaItem(LibraryTrack track) { return m_feed.enhanceTrack(std::move(track)); }
    QCoro::Task<std::optional<QByteArray>> extractArt(QString file) { return m_art.extractArt(std::move(file)); }
    QString artworkCacheFileForPath(const QString &path) const { return m_art.artworkCacheFileForPath(path); }
    static std::optional<QByteArray> readSidecarArtwork(const QString &file) { return NowPlayingArt::readSidecarArtwork(file); }
    static std::optional<QString> cleanTitleForItunesSearch(const QString &text)
    {
        return NowPlayingArt::cleanTitleForItunesSearch(text);
    }
    QCoro::Task<std::optional<QUrl>> resolveArtworkUriForTrack(QString artist, std::optional<QString> artworkUrl, QString title)
    {
        return m_art.resolveArtworkUriForTrack(std::move(artist), std::move(artworkUrl), std::move(title));
    }
    QCoro::Task<std::optional<QUrl>> cacheRemoteArtwork(QString link) { return m_art.cacheRemoteArtwork(std::move(link)); }
    QCoro::Task<std::optional<QUrl>> appLogoArtUri() { return m_art.appLogoArtUri(); }

    // Online tracks.
    // The source link the resolver knows a track by (a video-site track: its watch link).
    static QString sourceUrlForRemoteTrack(const LibraryTrack &track) { return RemoteStart::sourceUrlForRemoteTrack(track); }
    // The stream request headers for a stream URL's host.
    static platform::HttpHeaders remoteHeadersFor(const QString &streamUrl) { return RemoteStart::remoteHeadersFor(streamUrl); }
    // The download-cache file of a track id (<app data>/yt_audio_cache/<hash>.m4a) and whether it
    // counts as cached (longer than 65,536 bytes).
    QString audioCacheFileFor(const QString &trackId) const { return m_remote.audioCacheFileFor(trackId); }
    static bool isCachedAudioFile(const QString &path) { return RemoteStart::isCachedAudioFile(path); }
    // A number that names a track id's cache file, the same in every run.
    static quint64 stableTrackHash(const QString &trackId) { return RemoteStart::stableTrackHash(trackId); }
    QCoro::Task<void> setRemoteUrl(platform::MediaPlayer &player, QString streamUrl, qint64 startMs)
    {
        return m_remote.setRemoteUrl(player, std::move(streamUrl), startMs);
    }
    QCoro::Task<bool> playPreparedRemote(platform::MediaPlayer &player, LibraryTrack track, qint64 expectedStartMs = 0)
    {
        return m_remote.playPreparedRemote(player, std::move(track), expectedStartMs);
    }
    QCoro::Task<bool> waitForAudibleProgress(platform::MediaPlayer &player, qint64 expectedStartMs, qint64 timeoutMs)
    {
        return m_remote.waitForAudibleProgress(player, expectedStartMs, timeoutMs);
    }
    QCoro::Task<void> maybeFallbackToDownload(int generation, QString streamUrl, LibraryTrack track, bool isRetry = false)
    {
        return m_remote.maybeFallbackToDownload(generation, std::move(streamUrl), std::move(track), isRetry);
    }
    QCoro::Task<void> recoverRemoteTrack(LibraryTrack track, qint64 positionMs, int generation)
    {
        return m_remote.recoverRemoteTrack(std::move(track), positionMs, generation);
    }
    std::optional<QString> activeRemoteTrackId() const { return m_remote.activeRemoteTrackId(); }
    std::optional<QString> activeRemoteUrl() const { return m_remote.activeRemoteUrl(); }
    int remoteStartGuardAttempts() const { return m_remote.remoteStartGuardAttempts(); }
    QHash<QString, QString> prefetchedStreamUrls() const { return m_remote.prefetchedStreamUrls(); }

    // Crossfade.
    using RampPlan = Crossfade::RampPlan;
    static RampPlan crossfadeRamp(qint64 remainingMs) { return Crossfade::crossfadeRamp(remainingMs); }
    // The lead the alignment tries next after a measured difference and a seek that took seekMs.
    static qint64 nextAlignmentLead(qint64 leadMs, qint64 differenceMs, qint64 seekMs)
    {
        return Crossfade::nextAlignmentLead(leadMs, differenceMs, seekMs);
    }
    // Seeks main so that it runs 8 to 75 ms ahead of fade, else gives it the final nudge; answers
    // main's lead over fade at the end. Never throws.
    static QCoro::Task<qint64> alignPlayers(platform::MediaPlayer &main, platform::MediaPlayer &fade, qint64 targetMs,
                                            QObject *context)
    {
        return Crossfade::alignPlayers(main, fade, targetMs, context);
    }
    bool crossfadeRunning() const { return m_crossfade.running(); }
    bool crossfadeHandoffActive() const { return m_crossfade.handoffActive(); }
    int fadeStartedForIndex() const { return m_crossfade.startedForIndex(); }

    // Read access.
    bool playing() const;
    std::optional<qint64> duration() const { return effectiveDurationValue(); }
    qint64 position() const;
    double speed() const;
    // The file queue's entry at the index (beside a track queue: empty for an online track).
    std::optional<QString> currentFile() const { return m_playQueue.currentFile(); }
    std::optional<LibraryTrack> currentTrack() const { return m_playQueue.currentTrack(); }
    int playlistLength() const { return effectiveLen(); }
    int effectiveLen() const { return m_playQueue.length(); }
    QStringList playlistSnapshot() const { return m_playQueue.files(); }
    QList<LibraryTrack> trackQueue() const { return m_playQueue.tracks(); }
    bool hasTrackQueue() const { return m_playQueue.hasTracks(); }
    std::optional<QByteArray> currentArtBytes() const;
    int currentIndex() const { return m_playQueue.currentIndex(); }
    bool shuffleEnabled() const { return m_playQueue.shuffleEnabled(); }
    AudioRepeatMode repeatMode() const { return m_playQueue.repeatMode(); }
    bool resolving() const { return m_resolving; }
    bool autoMixEnabled() const { return m_crossfade.enabled(); }
    bool autoAdvanceEnabled() const { return m_session.autoAdvanceEnabled; }
    bool strictOrder() const { return m_playQueue.strictOrder(); }
    QList<int> shuffleHistory() const { return m_playQueue.shuffleHistory(); }
    bool stopRequested() const { return m_session.stopRequested; }
    bool userPaused() const { return m_session.userPaused; }
    int loadGeneration() const { return m_loadGeneration; }
    QStringList mediaPreviewPlaylist() const { return m_session.mediaPreviewPlaylist; }
    std::optional<QString> mediaPreviewUrl() const { return m_session.mediaPreviewUrl; }
    // Playing, ready and nothing being resolved.
    bool playbackActive() const;

    // The published values.
    const PlaybackState &playbackState() const { return m_feed.playbackState(); }
    const QList<MediaItem> &queue() const { return m_feed.queue(); }
    const std::optional<MediaItem> &currentItem() const { return m_feed.currentItem(); }

    bool currentTrackMatchesId(const QString &id) const { return m_playQueue.currentMatchesId(id); }
    std::optional<QString> currentLoadedTrackId() const { return m_playQueue.currentLoadedId(); }
    // The draw of the shuffle pick (tests replace the secure source).
    void setShuffleDraw(std::function<int(int count)> draw) { m_playQueue.setShuffleDraw(std::move(draw)); }
    // The index next and auto-advance go to from index: in order, or the shuffle pick.
    std::optional<int> nextIndexFrom(int index) { return m_playQueue.nextIndexFrom(index); }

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
    RemoteStart::Sources remoteSources() const;
    NowPlayingArt::Sources artSources();
    Crossfade::Gate crossfadeGate();
    DurationClip::Hooks durationHooks();
    QueueRunner::Engine runnerEngine();

    void wirePlayer();
    void connectOwners();
    void setResolving(bool resolving);
    void emitIndex();
    QCoro::Task<void> beginExplicitSelectionSwitch();
    void throwIfStaleLoad(int generation) const;
    void cancelSoftClip() { m_duration.cancelSoftClip(); }
    QCoro::Task<void> recoverFromAudioError();
    void updatePlaybackActive();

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

    bool m_resolving = false;
    bool m_recoveringFromError = false;
    int m_loadGeneration = 0;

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
