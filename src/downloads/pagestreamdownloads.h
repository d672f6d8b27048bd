#pragma once

#include "downloads/downloaditem.h"
#include "downloads/hlsplaylist.h"
#include "downloads/platformdownloadservice.h"
#include "downloads/tempfolder.h"

#include "platform/canceltoken.h"
#include "platform/httpclient.h"
#include "platform/required.h"
#include "platform/result.h"

#include <QHash>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class FfmpegJob;
class FfmpegRunner;
struct FfmpegResult;
class HttpClient;
class Notifier;
} // namespace corvane::platform

namespace corvane::downloads {

class IFileSaver;

// What a stream download tells its caller as it goes; the record is the one it was given.
struct StreamCallbacks {
    std::function<void(const DownloadItem &)> onProgress;
    std::function<void(const DownloadItem &)> onComplete;
    // error: the failure's code, shown in the words of the downloads catalog (Failures::shownText).
    std::function<void(const DownloadItem &, const QString &error)> onError;
};

struct StreamError {
    // The failure's code (a failure of the downloads catalog, shown in its words), or the reason of
    // a cancel.
    QString message;
    bool cancelled = false; // the caller's token stopped it: nothing to report
};

// The cookies the browser holds for one address, already matched to it (domain, path, Secure,
// host-only): in the program, the cookie mirror of the page's profile.
using StreamCookies = std::function<QList<QNetworkCookie>(const QUrl &url)>;

// One stream's playlists, each fetched once and parsed once off the UI thread: the quality sheet,
// the variant choice, the duration and the segment downloader all read this one value.
struct StreamPlaylists {
    QUrl url;
    std::optional<QString> error; // why the playlist at url could not be had: a failure's code
    std::shared_ptr<const HlsPlaylist::Playlist> top;
    // The media playlists of variants, by address, fetched on first use.
    QHash<QUrl, std::shared_ptr<const HlsPlaylist::Playlist>> media;

    QList<HlsPlaylist::Variant> variants() const { return top ? top->variants : QList<HlsPlaylist::Variant>(); }
};
using StreamPlaylistsPtr = std::shared_ptr<StreamPlaylists>;

// How one stream download runs, beyond its address, name, record and headers.
struct StreamOptions {
    // A variant of a master playlist (its position there); none takes the best.
    std::optional<int> variantIndex;
    // Stops the playlist fetches, FFmpeg and the segment workers; their temporary files go, nothing
    // is saved, and neither onComplete nor onError is called.
    platform::CancelToken cancel;
    // The cookies of each address the stream is fetched from; none: the stream goes without cookies.
    StreamCookies cookies;
    // The playlists the quality sheet already fetched; none: fetched here.
    StreamPlaylistsPtr playlists;
};

// The browser page's HLS and DASH downloads: FFmpeg copies the chosen stream into one MP4 with
// progress from its statistics; when that fails, HLS falls back to our own segment downloader and
// DASH to a second FFmpeg run and then the platform's dedicated downloader. Every result is saved
// through the storage service; nothing is reported complete that a player could not open.
// Each request carries only the cookies of its own address: FFmpeg gets them per domain, and when
// its matching cannot keep them apart the segment downloader takes the stream.
class PageStreamDownloads : public QObject {
    Q_OBJECT
public:
    struct Services {
        IFileSaver *saver = nullptr;
        platform::HttpClient &http;
        const platform::FfmpegRunner &ffmpeg;
        platform::Given<platform::Notifier> notifier;
        // Where each download makes its working folder (the program's: the private temporary root).
        TempFolder tempDir;
    };
    using Item = std::shared_ptr<DownloadItem>;

    explicit PageStreamDownloads(Services services, QObject *parent = nullptr);
    ~PageStreamDownloads() override;

    // Downloads the stream into the product's folders. Reports every failure through the record,
    // onError and the failure notice (a cancel: none of them); never fails itself.
    QCoro::Task<void> attemptHlsDashDownload(QString url, QString fileName, Item item, StreamCallbacks callbacks,
                                             OrderedHeaders headers, StreamOptions options = {});

    // Fetches and parses the playlist at url (capped: kMaxPlaylistBytes, kMaxVariants, kMaxSegments)
    // for the quality sheet and the download after it. Never null; a failure is in its error.
    QCoro::Task<StreamPlaylistsPtr> openPlaylists(QString url, OrderedHeaders headers, StreamCookies cookies,
                                                  platform::CancelToken cancel = {});

    // ".m3u8", ".mpd", ".ts" and ".m4s" become ".mp4"; ".mp4", ".mkv", ".m4a" and ".mp3" stay;
    // anything else gets ".mp4" appended.
    static QString fixStreamFileName(const QString &name);
    // The header lines for FFmpeg (CR LF separated), with a desktop User-Agent when none is given.
    // No Cookie: FFmpeg would send one header to every host of the stream (see ffmpegCookies).
    static QString headerBlock(const OrderedHeaders &headers);
    // FFmpeg's arguments for a network stream copy. mapProgram: the master playlist's variant to
    // copy (FFmpeg makes one program per variant); none lets FFmpeg pick one video and one audio.
    // cookies: the value of ffmpegCookies, given with -cookies when not empty.
    static QStringList ffmpegArguments(const QString &url, const OrderedHeaders &headers, const QString &output,
                                       std::optional<int> mapProgram, const QString &cookies = {});
    // FFmpeg's -cookies value for the addresses it will fetch: each cookie of each address as a
    // Set-Cookie line with its domain and path. None when FFmpeg's own matching (a domain is a
    // suffix of the host, a path a prefix, Secure ignored) would give one of those addresses a
    // cookie that is not its own or withhold one that is, or a cookie cannot be written as a line.
    static std::optional<QString> ffmpegCookies(const QList<QUrl> &urls, const StreamCookies &cookies);
    static QString defaultUserAgent();
    static qint64 minimumFfmpegOutputBytes() { return 10240; }
    static qint64 minimumJoinedBytes() { return 10000; }

    // Notice ids by file name (a download's notices replace each other).
    int noticeIdFor(const QString &fileName, bool fresh = false);

private:
    using SavedPath = platform::Result<QString, StreamError>;
    using PlaylistResult = platform::Result<std::shared_ptr<const HlsPlaylist::Playlist>, QString>;
    struct Job;
    using JobPtr = std::shared_ptr<Job>;
    struct SegmentRun;
    // One media playlist of a segment download, its files named with its prefix.
    struct SegmentTrack {
        HlsPlaylist::MediaPlaylist playlist;
        QString prefix;
        QList<int> arrived; // the segments that came, in playlist order
        QString segmentExt() const { return playlist.maps.isEmpty() ? QStringLiteral(".ts") : QStringLiteral(".m4s"); }
    };

    QCoro::Task<SavedPath> prepareHls(JobPtr job);
    QCoro::Task<SavedPath> downloadStreamWithFfmpeg(JobPtr job);
    QCoro::Task<SavedPath> downloadHlsStream(JobPtr job);
    struct FfmpegInput;
    static FfmpegInput ffmpegInputOf(const Job &job);
    void followFfmpegProgress(platform::FfmpegJob *raw, const JobPtr &job, double total, int &last);
    QCoro::Task<SavedPath> saveAndReport(JobPtr job, QString output, QString name, QString failCode);
    QCoro::Task<SavedPath> finishFfmpegOutput(JobPtr job, platform::FfmpegResult result, QString output);
    void completeStream(const Job &job);
    static std::optional<QString> unsavableTracks(const QList<SegmentTrack> &tracks);
    static StreamError stoppedIn(const Job &job, const QString &folder);
    QCoro::Task<std::optional<SavedPath>> fetchTrackHeads(JobPtr job, QList<SegmentTrack> tracks, QString folder,
                                                          platform::CancelToken runToken);
    QCoro::Task<std::shared_ptr<SegmentRun>> fetchSegments(JobPtr job, QList<SegmentTrack> tracks, QString folder,
                                                           platform::CancelToken runToken);
    static bool takeArrived(const SegmentRun &run, QList<SegmentTrack> &tracks);
    QCoro::Task<SavedPath> finishSegments(JobPtr job, QList<SegmentTrack> tracks, QString folder);
    QCoro::Task<SavedPath> downloadDashStream(JobPtr job);
    QCoro::Task<SavedPath> downloadUsingDedicatedDownloader(JobPtr job);
    // One playlist through the HTTP client, capped, parsed on a worker thread.
    QCoro::Task<PlaylistResult> loadPlaylist(QUrl url, QString what, OrderedHeaders headers, QUrl streamUrl,
                                             StreamCookies cookies, platform::CancelToken cancel);
    // A media playlist of the stream, from the shared value when it was fetched before.
    QCoro::Task<PlaylistResult> mediaPlaylist(QUrl url, QString what, JobPtr job, StreamPlaylistsPtr playlists);
    // Turns the segment files of the tracks (the video and, when separate, its audio) into one
    // playable file; the path, or an error.
    QCoro::Task<SavedPath> assembleSegments(QString folder, QList<SegmentTrack> tracks, QString fileName,
                                            platform::CancelToken cancel);
    QCoro::Task<std::optional<QString>> fetchToFile(QUrl source, QString target, JobPtr job,
                                                    platform::CancelToken token);
    QCoro::Task<void> segmentWorker(std::shared_ptr<SegmentRun> run);
    // Saves through the storage service; a save that a cancel overtook is taken back (none).
    QCoro::Task<std::optional<QString>> save(QString path, QString name, platform::CancelToken cancel);

    // The request headers for one address of the stream: the page's headers without Cookie and
    // Accept-Encoding, credentials only for the stream's own origin, and that address's cookies.
    static platform::HttpHeaders requestHeaders(const QUrl &url, const OrderedHeaders &headers, const QUrl &streamUrl,
                                                const StreamCookies &cookies);

    void setProgress(const Job &job, int percent);
    void showProgressNotification(const QString &fileName, int percent);
    void showDownloadCompletedNotification(const QString &fileName);
    void showDownloadErrorNotification(const QString &fileName, const QString &error);
    QString makeTempFolder(const QString &prefix) const;

    platform::HttpClient &http() const;
    const platform::FfmpegRunner &ffmpeg() const;
    platform::Notifier &notifier() const;

    Services m_services;
    QHash<QString, int> m_noticeIds;
    int m_nextNoticeId = 1000;
};

} // namespace corvane::downloads
