#pragma once

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadservice.h"
#include "quickdl/install.h"
#include "storage/storageservice.h"

#include <memory>

namespace corvane::testsupport {

// The quick-download screen over the program's own download services, as the composition root
// installs it, with the given page streams; failures are only logged and no hook runs after a
// download.
inline std::unique_ptr<quickdl::Installed> installProgramQuickDownload(downloads::PageStreamDownloads &streams)
{
    return quickdl::install({.streams = streams,
                             .reporter = quickdl::logOnlyFailureReporter(),
                             .transfers = downloads::DownloadService::instance(),
                             .queue = downloads::CentralDownloadManager::instance(),
                             .notices = downloads::BackgroundDownloadService::instance(),
                             .storage = storage::StorageService::instance(),
                             .downloadSucceeded = {},
                             .sessionStarted = {}});
}

} // namespace corvane::testsupport
