#pragma once

#include "downloads/centraldownloadmanager.h"
#include "downloads/storagefilesaver.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "settings/browserprefs.h"
#include "storage/storageservice.h"

namespace corvane::testsupport {

// A queue's services over the process-wide ones a test runs on: the storage service installed at
// the time (its saver copies into it), the installed HTTP client, the browser preferences and the
// private temporary root of the paths installed at each use. A test changes what it hands its own
// before making the queue.
inline downloads::CentralDownloadManager::Services queueServices()
{
    storage::StorageService &storage = storage::StorageService::instance();
    static downloads::StorageFileSaver saver(storage);
    return {.saver = saver,
            .http = platform::HttpClient::instance(),
            .downloadOnWifiOnly = [] { return settings::BrowserPrefs::instance().downloadOnWifiOnly(); },
            .autoOpenDownloads = [] { return settings::BrowserPrefs::instance().autoOpenDownloads(); },
            .storage = storage,
            .tempDir = downloads::TempFolder([] { return platform::Paths::instance().tempRoot(); })};
}

} // namespace corvane::testsupport
