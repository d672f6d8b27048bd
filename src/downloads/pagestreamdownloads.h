#pragma once

#include "downloads/downloaditem.h"
#include "downloads/hlsplaylist.h"
#include "downloads/platformdownloadservice.h"

#include "platform/canceltoken.h"
#include "platform/result.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class FfmpegRunner;
class HttpClient;
class Notifier;
} // namespace corvane::platform

namespace corvane::downloads {

class IFileSaver;

// What a stream download tells its caller as it goes; the record is the one it was given.
struct StreamCallbacks {
    std::function<void(const DownloadItem &)> onProgress;
    std::function<void(const DownloadItem &)> onComplete;
    std::function<void(const DownloadItem &, const QString &error)> onError;
};

struct StreamError {
    QString message;
};

// The browser page's HLS and DASH downloads: FFmpeg copies the chosen stream into one MP4 with
// progress from its statistics; when that fails, HLS falls back to our own segment downloader and
// DASH to a second FFmpeg run and then the platform's dedicated downloader. Every result is saved
// through the storage service; nothing is reported complete that a player could not open.
class PageStreamDownloads : public QObject {
    Q_OBJECT
public:
    struct Services {
        IFileSaver *saver = nullptr;
        platform::HttpClient *http = nullptr;          // null: HttpClient::instance()
        const platform::FfmpegRunner *ffmpeg = nullptr; // null: FfmpegRunner::instance()
        platform::Notifier *notifier = nullptr;        // null: Notifier::instance()
        QString tempDir;                               // empty: Paths::instance().tempRoot()
    };
    using Item = std::shared_ptr<DownloadItem>;

    explicit PageStreamDownloads(Services services, QObject *parent = nullptr);
    ~PageStreamDownloads() override;

    // Downloads the stream into the product's folders. variantIndex picks a variant of a master
    // playlist (its position there); none takes the best. Reports every failure through the
    // record, onError and the failure notice; never fails itself.
    QCoro::Task<void> attemptHlsDashDownload(QString url, QString fileName, Item item, StreamCallbacks callbacks,
                                             OrderedHeaders headers, std::optional<int> variantIndex = std::nullopt);

    // The variants of a master playlist, for the quality sheet; empty for a media playlist or on failure.
    QCoro::Task<QList<HlsPlaylist::Variant>> fetchVariants(QString url, OrderedHeaders headers);

    QCoro::Task<std::optional<double>> probeHlsTotalDuration(QString url, OrderedHeaders headers,
                                                             std::optional<int> variantIndex = std::nullopt);

    // ".m3u8", ".mpd", ".ts" and ".m4s" become ".mp4"; ".mp4", ".mkv", ".m4a" and ".mp3" stay;
    // anything else gets ".mp4" appended.
    static QString fixStreamFileName(const QString &name);
    // One file-name component that cannot leave its folder or read as an option.
    static QString safeComponent(const QString &name);
    // The header lines for FFmpeg (CR LF separated), with a desktop User-Agent when none is given.
    static QString headerBlock(const OrderedHeaders &headers);
    // FFmpeg's arguments for a network stream copy. mapProgram: the master playlist's variant to
    // copy (FFmpeg makes one program per variant); none lets FFmpeg pick one video and one audio.
    static QStringList ffmpegArguments(const QString &url, const OrderedHeaders &headers, const QString &output,
                                       std::optional<int> mapProgram);
    static QString defaultUserAgent();
    static qint64 minimumFfmpegOutputBytes() { return 10240; }
    static qint64 minimumJoinedBytes() { return 10000; }

    // Notice ids by file name (a download's notices replace each other).
    int noticeIdFor(const QString &fileName, bool fresh = false);

private:
    using SavedPath = platform::Result<QString, StreamError>;

    QCoro::Task<SavedPath> downloadStreamWithFfmpeg(QString url, QString fileName, Item item, StreamCallbacks callbacks,
                                                    OrderedHeaders headers, std::optional<int> variantIndex);
    QCoro::Task<SavedPath> downloadHlsStream(QString url, QString fileName, Item item, StreamCallbacks callbacks,
                                             OrderedHeaders headers, std::optional<int> variantIndex);
    QCoro::Task<SavedPath> downloadDashStream(QString url, QString fileName, Item item, StreamCallbacks callbacks,
                                              OrderedHeaders headers);
    QCoro::Task<SavedPath> downloadUsingDedicatedDownloader(QString url, QString fileName, Item item,
                                                            StreamCallbacks callbacks);
    QCoro::Task<std::optional<QString>> fetchText(QUrl url, OrderedHeaders headers, int *status);
    // Turns the segment files of a media playlist into one playable file; the path, or an error.
    QCoro::Task<SavedPath> assembleSegments(QString folder, HlsPlaylist::MediaPlaylist playlist, QList<int> arrived,
                                            int mediaSequence, QString fileName);

    struct SegmentRun;
    QCoro::Task<std::optional<QString>> fetchToFile(QUrl source, QString target, OrderedHeaders headers,
                                                    platform::CancelToken token);
    QCoro::Task<void> segmentWorker(std::shared_ptr<SegmentRun> run);
    QCoro::Task<std::optional<QString>> save(QString path, QString name);

    void setProgress(const Item &item, const StreamCallbacks &callbacks, int percent);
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
