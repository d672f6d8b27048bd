#pragma once

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadservice.h"
#include "downloads/storagefilesaver.h"
#include "downloads/youtubedownloadservice.h"
#include "downloadsui/linkstorageservice.h"
#include "platform/ffmpegrunner.h"
#include "platform/notifier.h"
#include "quickdl/install.h"
#include "storage/storageservice.h"
#include "support/queueservices.h"
#include "support/fakedesktop.h"

#include <memory>

namespace corvane::testsupport {

// The quick-download screen as the composition root installs it, with its own page-link downloads
// and video-site service (which never warms the player API) and download notices, beside the queue
// and the storage it is handed. The screens go before the services they were handed.
struct ProgramQuickDownload {
    explicit ProgramQuickDownload(storage::StorageService &storage)
        : saver(storage)
    {
    }
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices{notifier};
    // The saved links the screen stores into, with no cloud.
    downloadsui::LinkStorageService savedLinks{nullptr};
    downloads::StorageFileSaver saver;
    downloads::DownloadService transfers{downloads::DownloadService::Options{.saver = saver}};
    // The ffmpeg and ffprobe on PATH, as the program's runner.
    const platform::FfmpegRunner ffmpeg;
    downloads::YoutubeDownloadService videoSite{
        downloads::YoutubeDownloadService::Options{.connectivity = nullptr, .prewarm = false, .tempDir = installedTemporaries(), .ffmpeg = ffmpeg}};
    std::unique_ptr<quickdl::Installed> installed;
};

// Failures are only logged and no hook runs after a download.
inline std::unique_ptr<ProgramQuickDownload> installProgramQuickDownload(downloads::PageStreamDownloads &streams, downloads::CentralDownloadManager &queue,
                                                                         storage::StorageService &storage)
{
    auto program = std::make_unique<ProgramQuickDownload>(storage);
    program->installed = quickdl::install({.streams = streams,
                                           .reporter = quickdl::logOnlyFailureReporter(),
                                           .videoSite = program->videoSite,
                                           .transfers = program->transfers,
                                           .queue = queue,
                                           .notices = program->notices,
                                           .storage = storage,
                                           .savedLinks = program->savedLinks,
                                           .launcher = quietDesktop().launcher,
                                           .http = quietHttp(),
                                           .ffmpeg = program->ffmpeg,
                                           .downloadSucceeded = {},
                                           .sessionStarted = {},
                                           .players = quietDesktop().players,
                                           .clipboard = quietDesktop().clipboard,
                                           .secrets = quietDesktop().secrets});
    return program;
}

} // namespace corvane::testsupport
