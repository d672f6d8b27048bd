#pragma once

#include "platform/canceltoken.h"
#include "platform/required.h"
#include "quickdl/quickdownloadsources.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::downloads {
class PageStreamDownloads;
class BackgroundDownloadService;
class CentralDownloadManager;
class DownloadService;
class IFailureReporter;
} // namespace corvane::downloads
namespace corvane::storage {
class StorageService;
}

namespace corvane::quickdl {

class QuickDownloadNotices;
class QuickDownloadResult;

// The quick-download screen's downloads: one item (a file, an image, a stream copied into an MP4,
// a two-stream join, a video-site stream), the carousel's selected items one after another, and a
// video-site playlist (resolved three at a time, downloaded five at a time). It reads the screen's
// result, keeps the progress line, tracks each run in the queue and the background notices, and
// tells the screen what to show by signals. A run keeps what it needs, so the screen may close
// while it waits; what it would show then goes nowhere.
class QuickDownloadRuns : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY changed)
    Q_PROPERTY(bool isPreparingDownload READ isPreparingDownload NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(int currentItem READ currentItem NOTIFY changed)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY changed)
public:
    struct Services {
        IVideoSiteSource *videoSite = nullptr;
        // The page-link downloads, the queue, the notices and the storage saved into must be handed.
        downloads::DownloadService *transfers = nullptr;
        downloads::CentralDownloadManager *queue = nullptr;
        downloads::BackgroundDownloadService *notices = nullptr;
        platform::Given<storage::StorageService> storage;
        // HLS playlists and DASH manifests are copied into an MP4 here; null: such links fail.
        downloads::PageStreamDownloads *streams = nullptr;
        // A run that saved something, for the rating prompt.
        std::function<void()> downloadSucceeded;
        // Failures no queue task mirrors (a post's items, a video's audio track); null: only logged.
        downloads::IFailureReporter *reporter = nullptr;
    };
    using LocalProgress = std::function<void(double fraction, const QString &status)>;
    static constexpr int kPlaylistResolvers = 3;
    static constexpr int kPlaylistDownloaders = 5;

    QuickDownloadRuns(Services services, QuickDownloadResult &result, QuickDownloadNotices &notices, QObject *parent = nullptr);
    ~QuickDownloadRuns() override;

    void setMounted(bool mounted) { m_mounted = mounted; }

    bool isDownloading() const { return m_isDownloading; }
    bool isPreparingDownload() const { return m_isPreparingDownload; }
    double downloadProgress() const { return m_downloadProgress; }
    QString statusText() const { return m_statusText; }
    int currentItem() const { return m_currentItem; }
    int totalItems() const { return m_totalItems; }
    double youtubeProgress() const { return m_youtubeProgress; }

    // The start button: the run the result asks for, announced by toast and banner; a toast says
    // why none starts (no stream, nothing selected), and a running one is left alone. videoSiteLink:
    // the field holds a video-site link, whose chosen quality becomes the run's stream.
    void download(const std::shared_ptr<IPageExtractor> &extractor, bool videoSiteLink);
    // A download begins: preparing and running, no progress yet.
    void begin();
    void setPreparing(bool preparing);
    // The run the result asks for: a playlist, the selected items, or one item.
    void start(const std::shared_ptr<IPageExtractor> &extractor);
    // Stops every running transfer and ends the run.
    void cancel(IPageExtractor *extractor);
    // The progress line goes (no change reported).
    void clearProgress();

    QCoro::Task<void> performDownload(std::shared_ptr<IPageExtractor> extractor);
    QCoro::Task<void> performMultiDownload();
    // The chosen video-site stream downloaded on the device and saved; onProgress follows it with
    // a fraction that never moves back and the status line. Switches to a format with a stream
    // address when the chosen one has none, and retries a failure once at 360p. Never throws.
    QCoro::Task<QVariantMap> performYoutubeLocalDownload(LocalProgress onProgress);
    // The larger of fraction and the local download's progress so far, which it becomes.
    double bumpYtProgress(double fraction);
    QCoro::Task<void> performYoutubePlaylistBatch();
    // A playlist video's information, or none when it has no link or the source failed.
    static QCoro::Task<std::optional<QVariantMap>> fetchPlaylistItemInfoSafe(IVideoSiteSource *site, QVariantMap item);

    downloads::DownloadService &transfers() const;
    downloads::CentralDownloadManager &queue() const;
    downloads::BackgroundDownloadService &notices() const;
    storage::StorageService &storage() const;

signals:
    void changed();
    void downloadStarted();
    void toastRequested(const QString &message, bool isSuccess);
    // The in-app banner, for as many seconds.
    void bannerRequested(int seconds, const QString &message, const QString &heading, const QString &type);
    void maintenanceSheetRequested(const QString &link);
    void multiDownloadSummary(const QString &text);
    void downloadCompleted(const QString &filePath, const QString &message);
    void scrollToProgressRequested(bool force);

private:
    struct SingleRun;
    struct MultiRun;
    struct LocalJob;
    struct PlaylistBatch;
    enum class ItemOutcome { Saved,
                             Failed,
                             Skipped,
                             Stop };

    void endRun();
    void succeeded();
    void finishProgress(double progress);

    // One item.
    // Each step of one item reaches the screen only through self, which may have gone.
    static QCoro::Task<std::optional<QVariantMap>> fetchSingle(QPointer<QuickDownloadRuns> self, std::shared_ptr<SingleRun> job);
    static QCoro::Task<bool> detectImage(std::shared_ptr<SingleRun> job, QString mediaUrl);
    static QCoro::Task<std::optional<QVariantMap>> downloadSlideshowTrack(QPointer<QuickDownloadRuns> self,
                                                                          std::shared_ptr<SingleRun> job);
    static QCoro::Task<QVariantMap> copyStream(QPointer<QuickDownloadRuns> self, std::shared_ptr<SingleRun> job, QString mediaUrl);
    static void finishSingle(QPointer<QuickDownloadRuns> self, const SingleRun &job, const QVariantMap &result,
                             const std::optional<QString> &failure);
    static QCoro::Task<QVariantMap> performTwoStreamDownload(std::shared_ptr<IPageExtractor> extractor,
                                                             storage::StorageService *store, QString site, bool audio,
                                                             QVariantMap info, quint64 run);
    // The selected items.
    QCoro::Task<void> downloadSlideshowAudio(QVariantMap info);
    QCoro::Task<ItemOutcome> downloadMultiItem(std::shared_ptr<MultiRun> job, int k);
    static void finishMulti(QPointer<QuickDownloadRuns> self, const MultiRun &job);
    // Sends a failed download that no task mirrors to the failure reports, under the rules of the
    // queue's own: nothing the user caused or can fix, no query or address in what is sent.
    void reportUntracked(const QVariantMap &result, const QString &url, const QString &stage) const;
    // The video site's stream.
    std::optional<QVariantMap> otherStreamWithAddress() const;
    std::optional<QVariantMap> fallbackFormat() const;
    static QCoro::Task<QVariantMap> downloadAndSave(QPointer<QuickDownloadRuns> self, std::shared_ptr<LocalJob> job);
    // A playlist.
    std::shared_ptr<PlaylistBatch> startBatch();
    static void nameBatchItems(PlaylistBatch &batch);
    static void finishBatch(PlaylistBatch &batch);
    static QHash<quint64, std::shared_ptr<PlaylistBatch>> &playlistBatches();
    static QCoro::Task<void> playlistResolveWorker(std::shared_ptr<PlaylistBatch> batch);
    static QCoro::Task<void> playlistDownloadWorker(std::shared_ptr<PlaylistBatch> batch);
    static void settlePlaylistItem(PlaylistBatch &batch, int position, const QString &taskId, const QVariantMap &result,
                                   const std::optional<QString> &thrown);
    static std::optional<QVariantMap> playlistItemFormat(const PlaylistBatch &batch, const QVariantMap &info);
    static QCoro::Task<QVariantMap> downloadSinglePlaylistItem(std::shared_ptr<PlaylistBatch> batch, QString name,
                                                               QVariantMap info, quint64 batchId, int position);
    static void playlistItemProgress(quint64 batchId, int position, double p);
    static void renderPlaylistProgress(PlaylistBatch &batch, bool force);

    // The runs' callbacks carry only a number; what they reach lives in tables.
    static quint64 registerRun(downloads::CentralDownloadManager *tasks, const QString &taskId,
                               QPointer<QuickDownloadRuns> screen);
    static void unregisterRun(quint64 run);
    static void runProgress(quint64 run, double p, bool screenToo, bool scroll);
    static void runStreamEnded(quint64 run, bool success, const QString &error);
    static void localStreamProgress(quint64 run, double p);
    static void localStreamStatus(quint64 run, const QString &text);

    Services m_services;
    QuickDownloadResult &m_result;
    QuickDownloadNotices &m_notices;
    bool m_mounted = false;
    bool m_isDownloading = false;
    bool m_isPreparingDownload = false;
    double m_downloadProgress = 0.0;
    QString m_statusText;
    int m_currentItem = 0;
    int m_totalItems = 0;
    double m_youtubeProgress = 0.0;
    // The running stream copy's cancel token, if one runs.
    std::optional<platform::CancelToken> m_streamCancel;
};

} // namespace corvane::quickdl
