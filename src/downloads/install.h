#pragma once

#include "downloads/centraldownloadmanager.h"
#include "downloads/services.h"

#include <memory>

namespace corvane::platform {
class Launcher;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::downloads {

// The download queue, installed as CentralDownloadManager's instance while this lives.
struct Installed {
    NetworkInformationConnectivity connectivity;
    std::unique_ptr<CentralDownloadManager> queue;
};

// The queue keeps its task records in records so that downloads outlive the process (the start-up
// sequence restores them), waits for Wi-Fi through the system's network information, and auto-opens
// finished files through launcher (never those that can run code: the queue refuses them first).
std::unique_ptr<Installed> install(platform::PrefsStore &records, platform::Launcher &launcher);

} // namespace corvane::downloads
