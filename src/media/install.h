#pragma once

#include "downloads/install.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/storagefilesaver.h"
#include "media/pagedownloadcoordinator.h"
#include "media/pagedownloadrecords.h"

#include <memory>

namespace corvane::platform {
class HttpClient;
}
namespace corvane::storage {
class StorageService;
}
namespace corvane::webview {
class WebProfiles;
}

namespace corvane::media {

// What every browser page's media pill and download sheet share: the saver into storage, the page
// streams, and the services each page's PageDownloadCoordinator is built with.
struct Installed {
    Installed(storage::StorageService &storage, downloads::CentralDownloadManager &queue, platform::HttpClient &http,
              const platform::FfmpegRunner &ffmpeg, platform::Notifier &notifier,
              downloads::TempFolder temporaries, PageDownloadRecordList::Writes writes = PageDownloadRecordList::Writes::Stored);
    ~Installed();

    downloads::StorageFileSaver saver;
    downloads::PageStreamDownloads streams;
    // The downloads the pages started, kept under "activeDownloads"; every page's coordinator is
    // handed it through pageServices.
    PageDownloadRecordList records;
    PageDownloadCoordinator::Services pageServices;
};

// Media on pages over the queue, page streams (their working folders under temporaries, their
// notices shown by notifier) and storage; the strict gate answers from the browser preferences;
// the media that both profiles' interceptors see reach their page. The engine's own downloads go
// to the page of the tab that asked, which the main navigation knows (navigation::install). The
// pills follow the floating-button setting. A detached window (ProgramRole::Detached) keeps its
// page download records in memory: the stored list is the running program's. The streams and the
// pages' own fetches go through http, their FFmpeg runs through ffmpeg.
std::unique_ptr<Installed> install(storage::StorageService &storage, downloads::CentralDownloadManager &queue,
                                   platform::HttpClient &http, const platform::FfmpegRunner &ffmpeg, webview::WebProfiles &profiles,
                                   platform::Notifier &notifier, downloads::TempFolder temporaries,
                                   downloads::ProgramRole role = downloads::ProgramRole::Primary);

} // namespace corvane::media
