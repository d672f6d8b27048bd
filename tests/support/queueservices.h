#pragma once

#include "downloads/centraldownloadmanager.h"
#include "downloads/storagefilesaver.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "storage/storageservice.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"

namespace corvane::testsupport {

// The saved files of a test that hands no storage of its own: one for the test's process, in a
// scratch folder of its own with preferences kept in memory.
inline storage::StorageService &quietStorage()
{
    static const platform::Paths paths(makeScratchDir(QStringLiteral("quiet-storage")));
    static platform::PrefsStore prefs;
    static storage::StorageService storage(paths, prefs);
    return storage;
}

// The private temporary root of the paths installed at each use: where a test's downloads that
// name no folder of their own keep their working files.
inline downloads::TempFolder installedTemporaries()
{
    return downloads::TempFolder([] { return platform::Paths::instance().tempRoot(); });
}

// A queue's services over the ones a test runs on: the test's quiet storage (its saver copies
// into it), the test's quiet HTTP client, the browser preferences and the private temporary root of
// the paths installed at each use. A test changes what it hands its own before making the queue.
inline downloads::CentralDownloadManager::Services queueServices()
{
    storage::StorageService &storage = quietStorage();
    static downloads::StorageFileSaver saver(storage);
    return {.saver = saver,
            .http = quietHttp(),
            .downloadOnWifiOnly = [] { return settings::BrowserPrefs::instance().downloadOnWifiOnly(); },
            .autoOpenDownloads = [] { return settings::BrowserPrefs::instance().autoOpenDownloads(); },
            .storage = storage,
            .tempDir = installedTemporaries()};
}

} // namespace corvane::testsupport
