/*
 * Carries one video-site link from its text to a saved file and shows each stage on a tracked task
 * of the queue. start() launches the download() coroutine, which resolves the link, registers the
 * task, fetches the stream into a temporary file and passes that to the saver. The ends that
 * download() handles itself set the task's last status before they emit finished(), so a listener
 * finds the outcome in place. installVideoSite() builds the parts in the order in which they
 * depend on each other.
 */
#include "downloads/videositedownloads.h"

#include "downloads/centraldownloadmanager.h"
#include "downloads/logging.h"

#include "platform/logging.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace corvane::downloads {

VideoSiteDownloads::VideoSiteDownloads(CentralDownloadManager &queue, IFileSaver &saver,
                                       YoutubeDownloadService &service, QObject *parent)
    : QObject(parent)
    , m_queue(queue)
    , m_saver(saver)
    , m_service(service)
{
}

bool VideoSiteDownloads::handles(const QString &link)
{
    // The id is looked for in the cleaned link, the same form that download() resolves, so a link
    // accepted here yields an id there.
    return YoutubeDownloadService::isYouTubeUrl(link) && !YoutubeDownloadService::isPlaylistOnlyUrl(link)
           && YoutubeDownloadService::extractVideoId(YoutubeDownloadService::cleanYouTubeUrl(link)).has_value();
}

void VideoSiteDownloads::start(const QString &link)
{
    // Nobody waits for the coroutine: its outcome is reported through the queue and finished(), so
    // the completion callback has nothing to do.
    QCoro::connect(download(link), this, [] {});
}

QCoro::Task<void> VideoSiteDownloads::download(QString link)
{
    const QString cleaned = YoutubeDownloadService::cleanYouTubeUrl(link);
    qCInfo(lcDownloads) << "Video-site download of" << platform::redactUrlForLog(cleaned);
    QVariantMap info;
    try {
        info = co_await m_service.fetchVideoInfo(cleaned);
    } catch (...) {
        // No task exists yet, so one is made just to show the failure. Without a readable id it is
        // named video.mp4.
        const QString id = YoutubeDownloadService::extractVideoId(cleaned).value_or(u"video"_s);
        const QString task = m_queue.trackExternalDownload(id + u".mp4"_s, u"video/mp4"_s);
        m_queue.updateTrackedTask(task, std::nullopt, DownloadStatus::Failed, std::nullopt,
                                  failureTextOf(std::current_exception()));
        emit finished(task);
        co_return;
    }
    const QString fileName = info.value(u"filename"_s).toString();
    const QVariantMap format = info.value(u"selectedQuality"_s).toMap();
    // The queue's task and the service call below share this token, which is how a cancel in the
    // queue reaches this transfer alone.
    platform::CancelToken cancel;
    const QString task = m_queue.trackExternalDownload(fileName, u"video/mp4"_s, false, cancel);
    if (format.isEmpty()) {
        // The site answered with the video's facts but no stream to fetch.
        m_queue.updateTrackedTask(task, std::nullopt, DownloadStatus::Failed, std::nullopt,
                                  info.value(u"ytFallbackReason"_s, u"No downloadable format"_s).toString());
        emit finished(task);
        co_return;
    }
    m_queue.updateTrackedTask(task, 0, DownloadStatus::Downloading);
    QString temporary;
    try {
        // The progress callback and the call's other arguments are named first: GCC 12 destroys
        // temporaries made inside a co_await expression twice.
        const auto onProgress = [this, task](double fraction) { m_queue.updateTrackedTask(task, int(fraction * 100)); };
        // The service replaces the empty status callback by one that does nothing. The progress
        // callback truncates to whole percent, so 0.456 shows as 45.
        auto stream = m_service.downloadStream(false, onProgress, format, info.value(u"videoId"_s).toString(), {}, cancel);
        temporary = co_await stream;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Either sign is enough: a cancelled token whose error surfaced as something else, or the
        // cancel exception itself. A cancelled task gets no failure text.
        bool cancelled = cancel.isCancelled();
        try {
            std::rethrow_exception(failure);
        } catch (const DownloadCancelledException &) {
            cancelled = true;
        } catch (...) {
        }
        m_queue.updateTrackedTask(task, std::nullopt, cancelled ? DownloadStatus::Cancelled : DownloadStatus::Failed,
                                  std::nullopt, cancelled ? std::nullopt : std::optional(failureTextOf(failure)));
        emit finished(task);
        co_return;
    }
    m_queue.updateTrackedTask(task, 100, DownloadStatus::Saving);
    if (!m_saver.isReady())
        co_await m_saver.initialize();
    const std::optional<QString> saved = co_await m_saver.saveFile(temporary, fileName, false);
    // Deleted whether or not the save worked, since nothing reads it after this.
    QFile::remove(temporary);
    if (saved)
        m_queue.updateTrackedTask(task, 100, DownloadStatus::Complete, *saved);
    else
        m_queue.updateTrackedTask(task, std::nullopt, DownloadStatus::Failed, std::nullopt, u"Could not save the file"_s);
    emit finished(task);
}

std::unique_ptr<VideoSiteInstalled> installVideoSite(CentralDownloadManager &queue, storage::StorageService &storage,
                                                     TempFolder temporaries, const platform::FfmpegRunner &ffmpeg,
                                                     NetworkInformationConnectivity::MediumSource medium)
{
    // The struct comes first because the service keeps a pointer to its connectivity and the
    // downloads refer to its saver and service. Being on the heap, these keep their addresses when
    // the returned pointer moves.
    auto installed = std::make_unique<VideoSiteInstalled>(storage, std::move(medium));
    installed->service = std::make_unique<YoutubeDownloadService>(
        YoutubeDownloadService::Options{.connectivity = &installed->connectivity, .tempDir = std::move(temporaries), .ffmpeg = ffmpeg});
    installed->downloads = std::make_unique<VideoSiteDownloads>(queue, installed->saver, *installed->service);
    return installed;
}

} // namespace corvane::downloads
