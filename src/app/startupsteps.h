#pragma once

#include "assistant/install.h"
#include "chrome/neighbours.h"
#include "desktop/install.h"
#include "home/homepagestate.h"
#include "quickdl/install.h"
#include "settings/neighbours.h"
#include "shell/screencalls.h"
#include "shell/windowstartup.h"

namespace corvane::downloads {
class CentralDownloadManager;
}
namespace corvane::accounts {
struct Installed;
}
namespace corvane::library {
struct Installed;
}
namespace corvane::navigation {
struct MainNavNeighbours;
}

#include <functional>
#include <memory>

namespace corvane::app {

// The production start-up steps and bootstrap services. Steps of subsystems that are not part of
// the build yet call a stand-in named after the operation they replace; each is swapped for the
// real call when its subsystem lands.
class DefaultStartupSteps : public shell::WindowStartupSteps {
public:
    DefaultStartupSteps();
    ~DefaultStartupSteps() override;

    void ensureUiBinding() override;
    QCoro::Task<> handleBackActionInApp() override;
    void registerMediaBackends() override;
    QCoro::Task<> initWebEngineEnvironment(QString userDataFolder, QString extraArgs) override;
    void installFrameworkErrorHook() override;
    QCoro::Task<> initAppPlatform() override;
    QCoro::Task<platform::PrefsStore *> obtainPrefs() override;
    void applyThemeColorPrefs(platform::PrefsStore &prefs) override;
    QCoro::Task<> loadExtensionTheme() override;
    void applyAccessibilityPrefs(platform::PrefsStore &prefs) override;
    void applyAssistantPrefs(platform::PrefsStore &prefs) override;
    void applyVoicePrefs(platform::PrefsStore &prefs) override;
    QCoro::Task<> bootstrapRecommendations() override;
    void installIntentDispatcher() override;
    bool cloudAppInitialized() override;
    QCoro::Task<> initCloudApp() override;
    QCoro::Task<> initNavigationPrefs() override;
    QCoro::Task<> initBrowserPrefs() override;
    QCoro::Task<> initAdFilter() override;
    QCoro::Task<> initAudioService() override;
    QCoro::Task<> bootstrapPlayHistory() override;
    QCoro::Task<> loadVideoPlaybackSettings() override;
    QCoro::Task<> startWidgetRouter() override;
    QCoro::Task<> initDesktopShortcuts() override;
    void ensureNavigatorAndMenuBridge() override;
};

// The bootstrap services of this build; FrameHook as above.
// The screens the home page opens that other subsystems have not built yet: each is a stand-in
// named after the screen. The quick-download screen is the composition root's (empty here).
home::HomeScreens homeScreenStandIns();
// The saved links' pull that cloud sync starts for each signed-in user (a stand-in until set).
void setSavedLinksSync(std::function<QCoro::Task<>(QString uid)> sync);
// The assistant's start-up steps and the holders it offers to the screens (stand-ins until set).
using AssistantStartup = assistant::StartupHooks;
void setAssistantStartup(AssistantStartup startup);
// The quick downloader service: the bootstrap state makes it, starts it and hands it to the share
// intake (stand-ins until set).
using QuickDownloaderStartup = quickdl::ServiceStartup;
void setQuickDownloaderStartup(QuickDownloaderStartup startup);
// What the assistant's and the quick downloader's install functions answer, handed to start-up,
// with their floating overlays put into the shell's slots.
void useAssistant(AssistantStartup startup);
void useQuickDownloader(QuickDownloaderStartup startup);
// The accounts' gate dialogs, put into the shell's dialog host.
void useAccounts(const accounts::Installed &accounts);
// Cloud sync of the audio library and play history, which the account service's full sync and its
// switches run (stand-ins until set).
struct MediaSyncPeers {
    std::function<QCoro::Task<bool>()> pullAll;
    std::function<QCoro::Task<bool>()> pushAll;
    std::function<QCoro::Task<>()> pushLibrary;
    std::function<QCoro::Task<>()> pushPlayHistory;
};
void setMediaSyncPeers(MediaSyncPeers peers);
// The play history's attachment to the audio engine, run after the engine has started.
void setPlayHistoryBootstrap(std::function<QCoro::Task<>()> bootstrap);
// The installed audio library's part of both: its cloud sync and its play history, which must
// outlive the start-up.
void followLibrary(library::Installed &library);

std::unique_ptr<shell::BootstrapServices> makeDefaultBootstrapServices(DefaultStartupSteps::FrameHook *frameHook,
                                                                       DefaultStartupSteps::FrameHook *firstFrameHook = nullptr);

// What the shell's start-up screens and the settings' default-browser row call: the default-browser
// service, the notification service's permission and language.
shell::ScreenCalls screenCalls();

// What the settings screens use of other subsystems, as settings::install first installs it: the
// start screen's CustomEngineStore, NotificationService's master switch (the system's notification
// settings through the Launcher), VideoPlaybackSettings' preferred quality, sharing through
// ShareHelper, and the browser window's pages. The quick downloader's and the assistant's switches,
// the data transfers, the sensitive-action gate and the other subsystems' screens are set by their
// own install functions after it. Made once; they live for the process.
settings::SettingsNeighbours settingsNeighbours();

// What the browser chrome calls in other subsystems. Not built yet, each only naming itself:
// VoiceSearchService::listen (the assistant's install puts its voice input in its place) and the
// quick downloader's floating button. The tab overview,
// page translation and saving the page go to their owners; links are shared through ShareHelper;
// the history and bookmarks open the start screen's sheets.
chrome::ChromeNeighbours chromeNeighbourStandIns();

// What the start screen calls in other subsystems: the default-browser service and the full exit;
// and of those not built yet VoiceSearchService::listen (nothing heard; the assistant's install puts
// its voice input in its place), naming itself. The composition root fills in the library, the quick
// downloader's offers, copied-link memory and screen, and the other screens that are built.
navigation::MainNavNeighbours mainNavNeighbourStandIns();
// The full exit after the quit dialog: audio stopped, every download not complete, failed or
// cancelled cancelled, then exit(0) 250 ms later.
void quitFully(downloads::CentralDownloadManager &queue, std::function<void(int code)> exit);

// What desktop commands open of subsystems not built yet: AudioLibraryPage, OsselChatSheet,
// FAQPage, the about dialog, saving the page and split view; each only names itself. The
// composition root fills in the screens that are built (the quick downloader's among them: left
// empty here, they open nothing).
desktop::InstallServices desktopNeighbourStandIns();

} // namespace corvane::app
