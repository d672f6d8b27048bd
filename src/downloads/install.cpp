#include "downloads/install.h"

#include "platform/launcher.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"

namespace corvane::downloads {

std::unique_ptr<Installed> install(platform::PrefsStore &records, platform::Launcher &launcher,
                                   storage::StorageService &storage, const platform::Paths &paths,
                                   ProgramRole role, NetworkInformationConnectivity::MediumSource medium,
                                   IFailureReporter *reporter, BackgroundDownloadService *notices)
{
    if (role == ProgramRole::Primary)
        paths.sweepTempRoot(CentralDownloadManager::storedTemporaryNames(records));
    auto installed = std::make_unique<Installed>(std::move(medium));
    CentralDownloadManager::Services services;
    services.records = &records;
    services.storage = &storage;
    services.connectivity = &installed->connectivity;
    services.reporter = reporter;
    services.notices = notices;
    services.openFile = [&launcher](const QString &path) { return launcher.openFile(path); };
    installed->queue = std::make_unique<CentralDownloadManager>(services);
    return installed;
}

} // namespace corvane::downloads
