#pragma once

#include "downloads/storagefilesaver.h"
#include "downloads/youtubedownloadservice.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace corvane::storage {
class StorageService;
}

namespace corvane::downloads {

class CentralDownloadManager;
class IConnectivity;

// A video-site link downloaded on the device into the product's folders, shown in the download
// queue as a tracked task: the link is resolved, its default format (the best picture with sound)
// fetched and joined by the video-site service, the result saved through the file saver and its
// temporary file deleted. Cancelling or removing the task stops that download only.
class VideoSiteDownloads : public QObject {
    Q_OBJECT
public:
    VideoSiteDownloads(CentralDownloadManager &queue, IFileSaver &saver, YoutubeDownloadService &service,
                       QObject *parent = nullptr);

    // Whether start() takes the link (a video-site link naming one video).
    static bool handles(const QString &link);
    void start(const QString &link);
    QCoro::Task<void> download(QString link);

signals:
    // The task of a link ended (complete, failed or cancelled).
    void finished(const QString &taskId);

private:
    CentralDownloadManager &m_queue;
    IFileSaver &m_saver;
    YoutubeDownloadService &m_service;
};

// The video-site service of the running program over the link whose medium medium reads, and its
// queue downloads saved into storage; each download is written under temporaries first.
struct VideoSiteInstalled {
    VideoSiteInstalled(storage::StorageService &storage, NetworkInformationConnectivity::MediumSource medium)
        : connectivity(std::move(medium))
        , saver(storage)
    {
    }
    NetworkInformationConnectivity connectivity;
    StorageFileSaver saver;
    std::unique_ptr<YoutubeDownloadService> service;
    std::unique_ptr<VideoSiteDownloads> downloads;
};

std::unique_ptr<VideoSiteInstalled> installVideoSite(CentralDownloadManager &queue, storage::StorageService &storage,
                                                     TempFolder temporaries, const platform::FfmpegRunner &ffmpeg,
                                                     NetworkInformationConnectivity::MediumSource medium);

} // namespace corvane::downloads
