#pragma once

#include "audio/audiourlservice.h"
#include "audio/playbackhooks.h"
#include "audio/playqueue.h"
#include "audio/librarytrack.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/mediaplayer.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace corvane::platform {
class HttpClient;
class Paths;
} // namespace corvane::platform

namespace corvane::audio {

// Playing what comes from a link on the main player: an online track starts from the disk cache, a
// prefetched or a freshly resolved stream, with a download beside or instead of a stream that will
// not start, a start guard that retries a silent stream once, and the recovery of a stream after a
// player error. It also prefetches the streams of the tracks that come next. AudioManager owns it,
// hands it the main player and the queue, and publishes what the hooks report.
class RemoteStart {
public:
    static constexpr qint64 kCachedAudioMinBytes = 65536;

    struct Sources {
        const platform::Paths *paths = nullptr;
        platform::HttpClient *http = nullptr;
        std::function<QCoro::Task<ResolvedAudio>(const QString &link)> resolve;
        std::function<void(const QString &link)> forget;
        std::function<void(const ResolvedAudio &audio)> prime;
        std::function<std::optional<qint64>(const QString &sourceUrl)> cachedDurationFor;
    };

    // Timers and waits run with context; the player and the queue outlive this object.
    RemoteStart(platform::MediaPlayer &player, const PlayQueue &queue, Sources sources, PlaybackHooks hooks, QObject *context);
    ~RemoteStart();

    static QString sourceUrlForRemoteTrack(const LibraryTrack &track);
    static platform::HttpHeaders remoteHeadersFor(const QString &streamUrl);
    QString audioCacheFileFor(const QString &trackId) const;
    static bool isCachedAudioFile(const QString &path);
    static quint64 stableTrackHash(const QString &trackId);

    // Starts the online track at startMs for the load of that generation; fails when it cannot.
    QCoro::Task<void> start(LibraryTrack track, int generation, qint64 startMs);
    QCoro::Task<void> setRemoteUrl(platform::MediaPlayer &player, QString streamUrl, qint64 startMs);
    QCoro::Task<bool> playPreparedRemote(platform::MediaPlayer &player, LibraryTrack track, qint64 expectedStartMs);
    QCoro::Task<bool> waitForAudibleProgress(platform::MediaPlayer &player, qint64 expectedStartMs, qint64 timeoutMs);
    QCoro::Task<void> maybeFallbackToDownload(int generation, QString streamUrl, LibraryTrack track, bool isRetry);
    QCoro::Task<void> recoverRemoteTrack(LibraryTrack track, qint64 positionMs, int generation);
    QCoro::Task<ResolvedAudio> resolveWithin(QString link, qint64 timeoutMs);
    QCoro::Task<void> primeRemoteStartBuffer() { co_return; }

    std::optional<QString> activeRemoteTrackId() const { return m_activeRemoteTrackId; }
    std::optional<QString> activeRemoteUrl() const { return m_activeRemoteUrl; }
    void rememberActiveRemote(const QString &trackId, const QString &streamUrl);
    void clearActiveRemote();
    int remoteStartGuardAttempts() const { return m_remoteStartGuardAttempts; }
    void cancelRemoteStartGuard(bool resetAttempts);

    // The stream links resolved ahead of their tracks, by track id.
    const QHash<QString, QString> &prefetchedStreamUrls() const { return m_prefetchedStreamUrls; }
    void keepPrefetched(const QString &trackId, const QString &streamUrl) { m_prefetchedStreamUrls.insert(trackId, streamUrl); }
    QString takePrefetched(const QString &trackId) { return m_prefetchedStreamUrls.take(trackId); }
    // Resolves the streams of the track after the index (and the one after that past half-way)
    // once the current item has less than 30 minutes left.
    void maybePrefetchNext(const QList<LibraryTrack> &tracks, int index, std::optional<qint64> durationMs);

private:
    struct Opened {
        QString streamUrl;
        std::optional<qint64> sourceDurationMs;
    };
    void throwIfStale(int generation) const;
    QCoro::Task<bool> playCachedCopy(LibraryTrack track, int generation, qint64 startMs);
    QCoro::Task<Opened> openStream(LibraryTrack track, int generation, qint64 startMs);
    platform::TimerHandle armHedge(const LibraryTrack &track, int generation, std::shared_ptr<bool> started,
                                   QString streamUrl);
    QCoro::Task<void> fetchInstead(std::exception_ptr failure, LibraryTrack track, int generation);
    QCoro::Task<void> waitUntilReady(platform::MediaPlayer &player);
    void resetRemoteStartGuardForTrack(const QString &trackId);
    void clearResolvingWhenRemoteStarts(const QString &trackId);
    void startRemoteAudibilityGuard(const LibraryTrack &track);
    void handleRemoteStartGuard(int guardGeneration, const QString &trackId);
    QCoro::Task<void> restartRemoteOnce(LibraryTrack track, QString streamUrl, qint64 positionMs, int generation);
    QCoro::Task<void> switchToDownloadedFile(int generation, QString file, LibraryTrack track, bool afterDownload);
    QCoro::Task<void> playDownloaded(int generation, QString streamUrl, LibraryTrack track, QString cacheFile);
    QCoro::Task<void> handleFallbackFailure(std::exception_ptr failure, int generation, LibraryTrack track, bool isRetry);
    QCoro::Task<qint64> downloadTrackAudio(QString streamUrl, QString trackId, QString cacheFile);
    QCoro::Task<qint64> runDownload(QString streamUrl, QString cacheFile);
    void prefetchRemoteTrack(const LibraryTrack &track, int index);
    QCoro::Task<void> runPrefetch(LibraryTrack track, int index);

    platform::MediaPlayer &m_player;
    const PlayQueue &m_queue;
    Sources m_sources;
    PlaybackHooks m_hooks;
    QObject *m_context;
    QHash<QString, QString> m_prefetchedStreamUrls;
    QSet<QString> m_prefetchInFlight;
    std::optional<QString> m_activeRemoteTrackId;
    std::optional<QString> m_activeRemoteUrl;
    platform::TimerHandle m_remoteStartGuardTimer;
    int m_remoteStartGuardGeneration = 0;
    std::optional<QString> m_remoteStartGuardTrackId;
    int m_remoteStartGuardAttempts = 0;
    qint64 m_remoteStartGuardPositionMs = 0;
    // One fallback download per track at a time: later fallbacks of the track join it.
    QHash<QString, platform::SharedCompletion<qint64>> m_fallbackDownloads;
};

} // namespace corvane::audio
