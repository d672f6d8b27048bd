#pragma once

#include "downloads/tempfolder.h"
#include "platform/canceltoken.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane::platform {
class FfmpegRunner;
class HttpClient;
struct HttpError;
}
namespace corvane::videosite {
class Sorvex;
}

namespace corvane::downloads {

class IConnectivity;

enum class YouTubeUnavailableReason { privateVideo,
                                      ageRestricted,
                                      unavailable,
                                      network };

// Text of a reason: "YouTubeUnavailableReason." and its name (private, ageRestricted, ...).
QString reasonText(YouTubeUnavailableReason reason);

// A failure of the video-site service carrying a message; its text is "Exception: " + message,
// except for the kinds below, whose text is the message itself.
class VideoSiteError : public std::exception {
public:
    explicit VideoSiteError(const QString &message, bool prefixed = true)
        : m_message(message)
        , m_text(prefixed ? QStringLiteral("Exception: ") + message : message)
        , m_utf8(m_text.toStdString())
    {
    }
    QString message() const { return m_message; }
    QString text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    QString m_text;
    std::string m_utf8;
};

// A resolution that gave nothing at all; callers pick their own words by reason.
class YouTubeUnavailableException : public VideoSiteError {
public:
    YouTubeUnavailableException(YouTubeUnavailableReason reason, const QString &message)
        : VideoSiteError(message, false)
        , m_reason(reason)
    {
    }
    YouTubeUnavailableReason reason() const { return m_reason; }

private:
    YouTubeUnavailableReason m_reason;
};

// A download the user stopped; its text is "Cancelled".
class DownloadCancelledException : public VideoSiteError {
public:
    DownloadCancelledException()
        : VideoSiteError(QStringLiteral("Cancelled"), false)
    {
    }
};

// A download that failed; its text is its message, which the transfers decide retries by.
class DownloadFailedException : public VideoSiteError {
public:
    explicit DownloadFailedException(const QString &message)
        : VideoSiteError(message, false)
    {
    }
};

// The text of any failure the service raises or lets through.
QString failureTextOf(const std::exception_ptr &failure);

// The on-device video-site resolver and downloader: the composition root makes one, over its own
// HTTP client and video-site client. It turns a link into formats (cached for 300 s), downloads a
// chosen format into the temporary root (six parts over byte ranges where the CDN allows, the
// picture and the best sound joined by FFmpeg) and lists playlists. Ten failures in a row stop it
// for 60 s. Every running operation keeps its own cancel token: cancelDownload stops the ones
// running when it comes, and a later reset or new download does not revive them.
class YoutubeDownloadService : public QObject {
    Q_OBJECT
public:
    struct Options {
        IConnectivity *connectivity = nullptr; // null: always online
        bool prewarm = true;                   // warmUp() may warm the player API (off: it does nothing)
        // Where downloads are written before the caller saves them (the program's: the private
        // temporary root).
        TempFolder tempDir;
        // What joins the picture and the sound and rewraps a sound track (the program's one runner;
        // it outlives the service).
        const platform::FfmpegRunner &ffmpeg;
    };
    // How long warmUp() waits before its request: a link analysed meanwhile makes it needless.
    static constexpr qint64 kPrewarmDelayMs = 10000;
    using Progress = std::function<void(double fraction)>;
    using Status = std::function<void(const QString &text)>;

    explicit YoutubeDownloadService(Options options, QObject *parent = nullptr);
    ~YoutubeDownloadService() override;

    QCoro::Task<QVariantMap> fetchVideoInfo(QString link);
    QCoro::Task<std::optional<QVariantMap>> fetchInstantPreview(QString link);
    QCoro::Task<std::optional<QString>> refreshPreviewUrl(QString videoId);

    // The finished file in the temporary folder; the caller saves and deletes it. cancel, when
    // given, is this download's own token (a queue task's); else one is made.
    QCoro::Task<QString> downloadStream(bool audioOnly, Progress onProgress, QVariantMap format, QString videoId,
                                        Status onStatusUpdate = {},
                                        std::optional<platform::CancelToken> cancel = std::nullopt);

    // Playlists: at most 100 items; the summary of one. cancel, when given, is the caller's token
    // for the listing; else one is made.
    QCoro::Task<QVariantList> resolveYouTubePlaylist(QString link, std::optional<platform::CancelToken> cancel = std::nullopt);
    QCoro::Task<std::optional<QVariantMap>> previewYouTubePlaylist(QString link);

    void reset();
    void cancelDownload();
    QCoro::Task<void> reinitialize();
    // A new video-site client for the requests from now on (after a broken connection), a second
    // later: nobody's operations are cancelled, and the requests in flight end on the client they
    // hold. The cached infos and the failure count go.
    QCoro::Task<void> renewClient();
    // A screen that analyses video-site links opened: once per client, and kPrewarmDelayMs later
    // unless a request went out meanwhile, one player request makes the first analysis quicker.
    // Nothing is warmed at start-up or on a timer.
    void warmUp();

    bool isInitialized() const { return m_initialized; }
    bool isOnline() const;
    qint64 failureCount() const { return m_failureCount; }
    int runningOperations() const { return int(m_cancelTokens.size()); }

    static std::optional<QString> extractVideoId(const QString &link);
    static QString cleanYouTubeUrl(const QString &link);
    static QString canonicalUrl(const QString &videoId);
    // Why a resolution gave nothing, from the failure of its last attempt: a network failure by the
    // client's code, whatever its words; an age check or a private video by the site's own reason.
    static YouTubeUnavailableReason classifyYouTubeError(const std::exception_ptr &failure);
    // The HTTP client's failure a video-site read ended in, when that is what it ended in.
    static std::optional<platform::HttpError> httpErrorOf(const std::exception &error);
    // Whether a failure means the way to the video site broke (its client failed to reach it, or
    // was closed), so the service is worth starting again before another try.
    static bool brokeTheConnection(const std::exception &error);
    static bool isYouTubeUrl(const QString &link);
    static bool isYouTubePlaylistUrl(const QString &link);
    static bool isPlaylistOnlyUrl(const QString &link);
    static std::optional<QString> extractPlaylistId(const QString &link);
    static std::optional<QString> seedVideoIdFromPlaylistId(const QString &playlistId);
    // A lockup's duration badge ("12:34", "1:02:03") in seconds; 0 for anything else.
    static int badgeSeconds(const QString &badge);
    // The video items of a playlist page (at most 100, each video once).
    static QVariantList scrapePlaylistItemsFrom(const QByteArray &page);

    static constexpr int kCacheSeconds = 300;
    static constexpr int kBreakerThreshold = 10;
    static constexpr int kBreakerSeconds = 60;
    static constexpr qint64 kSegmentedMinimum = 3 * 1024 * 1024;
    // The most of the site's preview answer (a few fields of JSON; a title the site lets grow)
    // that is read.
    static constexpr qint64 kMaxPreviewAnswerBytes = 1024 * 1024;
    // The most of a playlist's public page that is read for its items.
    static constexpr qint64 kMaxPlaylistPageBytes = 16 * 1024 * 1024;

private:
    struct Resolution {
        QString title;
        QString thumbnail;
        int duration = 0;
        QString author;
        QVariantList allFormats;
        QVariantMap defaultFormat;
        QString previewUrl;
    };
    struct Attempt {
        std::optional<Resolution> resolution;
        std::optional<QString> error;
        std::exception_ptr failure;
    };
    struct Cached {
        QVariantMap info;
        qint64 expiresAtMs = 0;
    };
    struct Operation;

    void initialize();
    QCoro::Task<void> prewarm();
    QCoro::Task<void> ensureInitialized();
    QCoro::Task<void> ensureNetworkConnection(platform::CancelToken token);
    void checkCircuitBreaker();
    void recordFailure();
    void recordSuccess();
    // operation, when given, is the running operation's token: its cancel stops these reads, and
    // only these, on the shared client.
    QCoro::Task<Attempt> fetchFromSorvex(QString videoId, std::optional<platform::CancelToken> operation = std::nullopt);
    QCoro::Task<QString> getFreshVideoUrl(QString currentUrl, int qualityNum, QString streamType, QString videoId,
                                          std::optional<platform::CancelToken> operation = std::nullopt);
    std::optional<QVariantMap> validCache(const QString &videoId) const;

    quint64 beginOperation(const platform::CancelToken &token);
    void endOperation(quint64 id);
    void cancelAll(const QString &reason);

    QCoro::Task<QString> downloadAudioDirect(platform::CancelToken token, Progress onProgress, Status onStatus,
                                             QVariantMap format, QString tempDir, QString videoId);
    QCoro::Task<QString> downloadMuxedVideo(platform::CancelToken token, Progress onProgress, Status onStatus,
                                            QVariantMap format, QString tempDir, QString videoId);
    // One stream of a video to fetch: its address, its quality and the file it goes to.
    struct StreamFile {
        QString url;
        int quality = 0;
        QString path;
    };
    QCoro::Task<QVariantList> formatsWithAudio(platform::CancelToken token, Status onStatus, QString videoId);
    QCoro::Task<void> fetchPictureAndSound(platform::CancelToken token, Progress onProgress, QString videoId,
                                           StreamFile picture, StreamFile sound);
    QCoro::Task<void> mergeStreams(QString video, QString audio, QString merged, platform::CancelToken token);
    QCoro::Task<QString> downloadVideoWithAudio(platform::CancelToken token, Progress onProgress, Status onStatus,
                                                QVariantMap format, QString tempDir, QString videoId);
    QCoro::Task<void> downloadFileResilient(platform::CancelToken token, QString url, Progress onProgress,
                                            int qualityNum, QString target, QString streamType, QString videoId);
    QCoro::Task<void> downloadFile(platform::CancelToken token, Progress onProgress, QString target, QString url);
    QCoro::Task<void> downloadSingle(platform::CancelToken token, Progress onProgress, QString target, QString url);
    QCoro::Task<void> downloadSegmented(platform::CancelToken token, Progress onProgress, QString target,
                                        qint64 total, QString url);
    QCoro::Task<void> muxVideoAudio(QString video, QString audio, QString output, platform::CancelToken token);
    QCoro::Task<QVariantList> scrapePlaylistItems(QString playlistId);
    QCoro::Task<std::optional<QVariantMap>> scrapePlaylistMeta(QString playlistId);
    QCoro::Task<QByteArray> fetchPlaylistPage(QString playlistId);

    Options m_options;
    std::unique_ptr<platform::HttpClient> m_http;
    // Shared with the requests in flight, which keep a client that reinitialize replaced alive.
    std::shared_ptr<videosite::Sorvex> m_client;
    bool m_initialized = false;
    QHash<quint64, platform::CancelToken> m_cancelTokens;
    quint64 m_lastOperation = 0;
    // Analyses and operations begun, so that a warm-up can tell it has become needless.
    quint64 m_uses = 0;
    // The client the last warmUp() was for (a new client after reinitialize() may be warmed again).
    const void *m_warmedClient = nullptr;
    QHash<QString, Cached> m_videoInfoCache;
    qint64 m_failureCount = 0;
    std::optional<qint64> m_circuitOpenUntilMs;
};

} // namespace corvane::downloads
