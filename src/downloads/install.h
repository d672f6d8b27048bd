#pragma once

#include "downloads/centraldownloadmanager.h"
#include "downloads/services.h"
#include "downloads/storagefilesaver.h"

#include <memory>

namespace corvane::platform {
class HttpClient;
class Launcher;
class Paths;
class PrefsStore;
} // namespace corvane::platform
namespace corvane::settings {
class BrowserPrefs;
}
namespace corvane::storage {
class StorageService;
}

namespace corvane::downloads {

// The program's download queue, made once by the composition root and handed to its users.
struct Installed {
    Installed(NetworkInformationConnectivity::MediumSource medium, storage::StorageService &storage)
        : connectivity(std::move(medium))
        , saver(storage)
    {
    }
    NetworkInformationConnectivity connectivity;
    // Copies each finished download into storage; goes after the queue.
    StorageFileSaver saver;
    std::unique_ptr<CentralDownloadManager> queue;
};

// Which program runs the queue: the one that owns the profile, or a detached tab window beside it,
// which shares its folders and so its live temporary files.
enum class ProgramRole { Primary,
                         Detached };

// The queue keeps its task records in records so that downloads outlive the process (the start-up
// sequence restores them), waits for Wi-Fi on the link whose medium medium reads, auto-opens
// finished files through launcher (never those that can run code: the queue refuses them first)
// and drops finished tasks whose file leaves storage. Before it starts, the private temporary root
// is swept of everything a crash or an early quit left there but the partial files of the tasks
// the records keep for running again; a detached window sweeps nothing, since what lies there may
// be held by the running program. Failed downloads go to reporter (none: they are only logged);
// the downloads show notices (none: the queue's own). The queue's requests go through http, and it
// reads "download on Wi-Fi only" and "open finished downloads" from browserPrefs when it needs them;
// all of these outlive the queue.
std::unique_ptr<Installed> install(platform::PrefsStore &records, platform::Launcher &launcher,
                                   storage::StorageService &storage, const platform::Paths &paths,
                                   const settings::BrowserPrefs &browserPrefs, platform::HttpClient &http,
                                   ProgramRole role, NetworkInformationConnectivity::MediumSource medium,
                                   IFailureReporter *reporter = nullptr, BackgroundDownloadService *notices = nullptr);

} // namespace corvane::downloads
