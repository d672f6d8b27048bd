#pragma once

#include "audio/videositeclient.h"
#include "platform/clockwait.h"
#include "platform/joinedlookups.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::audio {

// An online audio link resolved into something the engine plays.
struct ResolvedAudio {
    // The URL to play or download: the chosen stream for a video-site link; the link itself for a
    // direct link and a playlist item.
    QString streamUrl;
    // The link that was resolved.
    QString sourceUrl;
    QString title;
    // Channel or author; the host for a direct link.
    QString author;
    std::optional<QString> thumbnailUrl;
    bool isYouTube = false;
    std::optional<qint64> durationMs;
    bool operator==(const ResolvedAudio &) const = default;
};

enum class AudioUrlKind { DirectAudio,
                          Youtube,
                          YoutubePlaylist,
                          Unsupported };
// "AudioUrlKind.directAudio", ...
QString audioUrlKindText(AudioUrlKind kind);

// A video-site failure of resolution or search; its text is "YouTubeExtractionException: " + message.
class YouTubeExtractionException : public std::exception {
public:
    explicit YouTubeExtractionException(QString message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_text.constData(); }

private:
    QString m_message;
    QByteArray m_text;
};

// A link that is no audio source (or a playlist given where a track is asked for).
class UnsupportedAudioUrlException : public std::exception {
public:
    const char *what() const noexcept override { return "This URL is not a supported audio source."; }
};

struct YouTubePlaylistInfo {
    QString title;
    QString author;
    int videoCount = 0;
    QString thumbnailUrl;
};

// One music hit of the video site.
struct YouTubeMusicSearchResult {
    QString videoId;
    QString title;
    QString author;
    QString watchUrl;
    std::optional<QString> thumbnailUrl;
    std::optional<qint64> durationMs;
    bool operator==(const YouTubeMusicSearchResult &) const = default;
};

// Turns online audio links into playable streams: a video-site link into one of its audio-only
// streams (two client profiles raced, a moderate-rate AAC stream chosen for a fast start), a direct
// audio or video link into itself. Resolutions are cached in memory (3 h for the video site, 12 h
// otherwise) and shared while in flight; video lengths are kept in the preferences. It also searches
// the site for music, builds radio queues for a seed track, and previews and lists playlists. The
// audio engine resolves, prefetches and recovers online tracks through it; the library screens
// import, search and build radios. It reaches the site only through ISorvex and IPlaylistService.
class AudioUrlService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kDurationsKey = "yt_video_duration_ms_v1";
    static constexpr int kDurationsLimit = 800;
    static constexpr qint64 kYoutubeLifetimeMs = 3LL * 3600 * 1000;
    static constexpr qint64 kDirectLifetimeMs = 12LL * 3600 * 1000;

    struct Services {
        // A new video-site client (the shared one and each search's own).
        SorvexFactory makeClient;
        platform::PrefsStore *prefs = nullptr;
        // The playlist service of the video-site downloads (none: playlists are unavailable).
        IPlaylistService *playlists = nullptr;
    };

    explicit AudioUrlService(QObject *parent = nullptr);
    explicit AudioUrlService(Services services, QObject *parent = nullptr);
    ~AudioUrlService() override;

    static AudioUrlKind classify(const QString &link);
    static QString cacheKey(const QString &link);
    // A direct audio file's link as its own track, named after its file.
    static ResolvedAudio resolveDirect(const QString &link);

    // Fails with UnsupportedAudioUrlException or YouTubeExtractionException.
    QCoro::Task<ResolvedAudio> resolve(QString link);
    void forget(const QString &link);
    void prime(const ResolvedAudio &audio);
    std::optional<qint64> cachedDurationFor(const QString &link);
    // Pre-resolves up to four video-site links, one after another; never fails.
    QCoro::Task<void> warm(QStringList links);
    QCoro::Task<std::optional<qint64>> durationForYouTubeId(QString videoId);
    void primeYouTubeDuration(const QString &videoId, std::optional<qint64> durationMs);
    QCoro::Task<YouTubePlaylistInfo> previewPlaylist(QString link);
    QCoro::Task<QList<ResolvedAudio>> resolvePlaylist(QString link);

    // Music search and radio.
    QCoro::Task<QList<YouTubeMusicSearchResult>> searchYouTubeMusic(QString query, int limit = 20);
    QCoro::Task<QList<YouTubeMusicSearchResult>> searchYouTubeMusicRadio(QHash<QString, double> affinity, QString artist,
                                                                         QString title, QString seedVideoId);

    // The rules, for the engine and for tests.
    static SiteAudioStream pickFastStartAudioStream(const QList<SiteAudioStream> &streams);
    static qint64 streamBitrateBits(const SiteAudioStream &stream);
    static bool isHeAacStream(const SiteAudioStream &stream);
    static std::optional<YouTubeMusicSearchResult> toMusicSearchResult(const SiteVideo &item);
    static bool looksNonMusic(const YouTubeMusicSearchResult &result);
    static QString cleanRadioSeedArtist(const QString &artist);
    static QString cleanRadioSeedTitle(const QString &title);
    static QString radioComparableArtist(const QString &artist);
    static QString radioComparableTitle(const QString &title);
    static QStringList radioQueriesFor(const QString &artist, const QString &title);
    static bool looksWeakRadioCandidate(const YouTubeMusicSearchResult &result);
    static bool isSameSongAsRadioSeed(const YouTubeMusicSearchResult &result, const QString &seedTitle);
    static int radioCandidateScore(const YouTubeMusicSearchResult &result, const QHash<QString, double> &affinity,
                                   const QString &artist, const QString &title, int rank);
    struct RadioCandidate {
        YouTubeMusicSearchResult result;
        int sourceRank = 0;
        int score = 0;
    };
    static QList<YouTubeMusicSearchResult> selectDiversifiedRadioQueue(QList<RadioCandidate> candidates, const QString &artist, int n);
    static QList<YouTubeMusicSearchResult> interleaveByArtist(const QList<YouTubeMusicSearchResult> &list);

    int resolveCacheSize() const { return int(m_resolveCache.size()); }
    bool hasCacheEntry(const QString &link) const { return m_resolveCache.contains(cacheKey(link)); }

private:
    struct ResolveCacheEntry {
        ResolvedAudio audio;
        qint64 storedAtMs = 0; // wall clock
        bool isFresh(qint64 nowMs) const;
    };
    std::optional<ResolvedAudio> cached(const QString &link);
    ResolvedAudio remember(const QString &link, const ResolvedAudio &audio);
    QCoro::Task<ResolvedAudio> resolveFresh(QString link, AudioUrlKind kind);
    QCoro::Task<ResolvedAudio> resolveYouTube(QString link);
    void persistYtDuration(const QString &videoId, qint64 durationMs);
    QCoro::Task<QList<YouTubeMusicSearchResult>> relatedVideosForSeedVideo(QString seedId, int maximum);
    ISorvex &yt();
    platform::PrefsStore &prefs() const;

    Services m_services;
    QHash<QString, ResolveCacheEntry> m_resolveCache;
    platform::JoinedLookups<QString, ResolvedAudio> m_resolutions;
    std::unique_ptr<ISorvex> m_ytClient;
    QHash<QString, qint64> m_ytDurations;
};

} // namespace corvane::audio
