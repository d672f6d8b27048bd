#pragma once

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadservice.h"
#include "downloads/youtubedownloadservice.h"
#include "quickdl/install.h"
#include "storage/storageservice.h"

#include <memory>

namespace corvane::testsupport {

// The quick-download screen as the composition root installs it, with its own page-link downloads
// and video-site service (which never warms the player API) and download notices, beside the queue
// it is handed and the program's storage. The screens go before the services they were handed.
struct ProgramQuickDownload {
    downloads::BackgroundDownloadService notices;
    downloads::DownloadService transfers{downloads::DownloadService::Options{}};
    downloads::YoutubeDownloadService videoSite{downloads::YoutubeDownloadService::Options{.connectivity = nullptr, .prewarm = false, .tempDir = {}}};
    std::unique_ptr<quickdl::Installed> installed;
};

// Failures are only logged and no hook runs after a download.
inline std::unique_ptr<ProgramQuickDownload> installProgramQuickDownload(downloads::PageStreamDownloads &streams, downloads::CentralDownloadManager &queue)
{
    auto program = std::make_unique<ProgramQuickDownload>();
    program->installed = quickdl::install({.streams = streams,
                                           .reporter = quickdl::logOnlyFailureReporter(),
                                           .videoSite = program->videoSite,
                                           .transfers = program->transfers,
                                           .queue = queue,
                                           .notices = program->notices,
                                           .storage = storage::StorageService::instance(),
                                           .downloadSucceeded = {},
                                           .sessionStarted = {}});
    return program;
}

} // namespace corvane::testsupport
