#pragma once

#include "desktop/shareintentcoordinator.h"
#include "navigation/mainnavcontrollerstate.h"
#include "quickdl/quickdownloadscreens.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace corvane::platform {
class Clipboard;
class FfmpegRunner;
class Launcher;
class SecureStore;
struct PlayerBackends;
}
namespace corvane::downloads {
class BackgroundDownloadService;
class CentralDownloadManager;
class DownloadService;
class IFailureReporter;
class PageStreamDownloads;
class YoutubeDownloadService;
} // namespace corvane::downloads
namespace corvane::downloadsui {
class DownloadsRouter;
class LinkStorageService;
} // namespace corvane::downloadsui
namespace corvane::storage {
class StorageService;
}

namespace corvane::settings {
class QuickDownloaderSwitches;
}

namespace corvane::quickdl {

// What the quick-download screens get from the rest of the program, every one named (the
// composition root fills the whole table; a member left out does not compile).
struct InstallServices {
    // The browser pages' HLS and DASH downloads, which the screen's stream links go through.
    downloads::PageStreamDownloads &streams;
    // Where failed runs are reported.
    downloads::IFailureReporter &reporter;
    // The video-site service the screens resolve and download its links through.
    downloads::YoutubeDownloadService &videoSite;
    // The downloads, the queue, the download notices and the storage the runs save through.
    downloads::DownloadService &transfers;
    downloads::CentralDownloadManager &queue;
    downloads::BackgroundDownloadService &notices;
    storage::StorageService &storage;
    // The saved links the screen's "save the link" adds to.
    downloadsui::LinkStorageService &savedLinks;
    // Where the screens hand torrent links to the system.
    platform::Launcher &launcher;
    // The program's client, which the screens' own fetches go through.
    platform::HttpClient &http;
    // The program's runner, which joins the two-stream sites' picture and sound.
    const platform::FfmpegRunner &ffmpeg;
    // The rating prompt's counting: a run that saved something, and a screen that opened.
    std::function<void()> downloadSucceeded;
    std::function<void()> sessionStarted;
    // The program's video players, which the screens' previews play on.
    const platform::PlayerBackends &players;
    // The desktop's clipboard, which the link field reads and the screens copy into.
    platform::Clipboard &clipboard;
    // The program's secure store, where the sites' sign-in cookies are kept.
    platform::SecureStore &secrets;
};

// Failed runs written to the log alone, without query strings: for a program or test that reports
// them nowhere else.
downloads::IFailureReporter &logOnlyFailureReporter();

// The screens' own parts: the video-site and extraction adapters, and the screens' services.
// What install() routes to: when it goes, its route goes with it, so that the name never hands a
// pusher screens that are gone (and a later install may take the name again).
struct Installed {
    explicit Installed(const InstallServices &services);
    ~Installed();
    Installed(const Installed &) = delete;
    Installed &operator=(const Installed &) = delete;
    YoutubeSource videoSite;
    ServiceBackend backend;
    QuickDownloadScreens screens;

private:
    friend std::unique_ptr<Installed> install(const InstallServices &services);
    // Set once install() has registered the route to these screens.
    bool m_routed = false;
};

// The quick-download screen as the program opens it: its state gets the shared video-site service,
// the extraction backend, a new on-device extractor per screen and the browser page through the
// app navigator; the screen is the route platform::Routes::quickDownload, which hands every screen the
// answer's screens (QuickDownloadScreens). The route lives as long as the answer does.
std::unique_ptr<Installed> install(const InstallServices &services);

// The screen's "Store Link": the link kept among the user's saved links (true when stored).
QCoro::Task<bool> storeInSavedLinks(downloadsui::LinkStorageService &links, QString url, QString title);

class IBrowserOpener;

// The browser page on the app navigator, as the quick-download screen opens it.
IBrowserOpener &navigatorBrowserOpener();

// Opens the quick-download screen with what another screen hands over.
bool openQuickDownload(const QString &url, bool startInAudioMode = false, bool autoStartAfterSearch = false);

// The quick downloader service in the start-up sequence: the bootstrap state makes it, starts it
// and hands it to the share intake; its floating overlay is drawn above the screens. The
// composition root hands both to the start-up and the shell. The overlay's saved-links card opens
// the screen through router, and its text card copies into clipboard (both outlive the service).
struct ServiceStartup {
    std::function<QObject *()> create;
    std::function<void(QObject *)> initialize;
    std::function<desktop::ShareIntentCoordinator::QuickDownloader(QObject *)> shareIntake;
    QUrl floatingOverlay;
};
ServiceStartup installService(downloadsui::DownloadsRouter &router, platform::Clipboard &clipboard);

// What the start screen asks of the service: copied and typed links offered to the overlay (and an
// offer taken back), and the memory of handled clipboard texts.
void offerLink(const QString &link);
void withdrawOffer(const QString &link);
navigation::MainNavNeighbours::ClipboardMemory clipboardMemory();
// The offered service's requests to bring the home page forward, and their follower (see
// navigation::MainNavNeighbours).
int homeRequestCount();
void followHomeRequests(QObject *context, std::function<void()> changed);

// The settings screens' two switches over the service.
settings::QuickDownloaderSwitches &settingsSwitches();

// The browser pages' floating download button: the service's switch, its quick-downloadable links
// and the screen it opens for them (with the stored audio preference).
bool isQuickDownloaderPage(const QUrl &url);
void openQuickDownloadForPage(const QUrl &url);
void followFloatingButton(QObject *context, std::function<void(bool)> apply);

} // namespace corvane::quickdl
