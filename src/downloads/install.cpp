/*
 * Builds the download queue together with the connectivity reader and the file saver it works
 * with, and returns them as one owned bundle. The bundle is made first, then a table of services
 * is filled with references into it, and the queue is constructed last from that table.
 */
#include "downloads/install.h"

#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

namespace corvane::downloads {

std::unique_ptr<Installed> install(platform::PrefsStore &records, platform::Launcher &launcher,
                                   storage::StorageService &storage, const platform::Paths &paths,
                                   const settings::BrowserPrefs &browserPrefs, platform::HttpClient &http,
                                   ProgramRole role, NetworkInformationConnectivity::MediumSource medium,
                                   IFailureReporter *reporter, BackgroundDownloadService *notices)
{
    // Swept before the queue exists, so that none of the temporary files it creates can be caught
    // by it.
    if (role == ProgramRole::Primary)
        paths.sweepTempRoot(CentralDownloadManager::storedTemporaryNames(records));
    // On the heap from the start, because the services point at its members: their addresses must
    // stay the same when the bundle passes to the caller.
    auto installed = std::make_unique<Installed>(std::move(medium), storage);
    CentralDownloadManager::Services services{.saver = installed->saver,
                                              .http = http,
                                              .downloadOnWifiOnly = [&browserPrefs] { return browserPrefs.downloadOnWifiOnly(); },
                                              .autoOpenDownloads = [&browserPrefs] { return browserPrefs.autoOpenDownloads(); },
                                              .storage = storage,
                                              .tempDir = TempFolder::privateRootOf(paths)};
    services.records = &records;
    services.connectivity = &installed->connectivity;
    services.reporter = reporter;
    services.notices = notices;
    services.openFile = [&launcher](const QString &path) { return launcher.openFile(path); };
    installed->queue = std::make_unique<CentralDownloadManager>(services);
    return installed;
}

} // namespace corvane::downloads
