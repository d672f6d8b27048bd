#pragma once

#include "chrome/neighbours.h"
#include "desktop/install.h"
#include "desktop/shareintentcoordinator.h"

#include "home/homepagestate.h"
#include "settings/neighbours.h"
#include "shell/bootstrapservices.h"
#include "shell/startup.h"

#include <QPointer>

namespace corvane::downloads {
class CentralDownloadManager;
}
namespace corvane::navigation {
struct MainNavNeighbours;
}

#include <functional>
#include <memory>

namespace corvane::shell {

class BootstrapState;
class WindowManager;

// The production start-up steps and bootstrap services. Steps of subsystems that are not part of
// the build yet call a stand-in named after the operation they replace; each is swapped for the
// real call when its subsystem lands.
class DefaultStartupSteps : public StartupSteps {
public:
    DefaultStartupSteps();
    ~DefaultStartupSteps() override;

    // The composition root puts the bootstrap state on screen (loads the root element).
    using Mounter = std::function<void(BootstrapState &state)>;
    void setMounter(Mounter mounter) { m_mounter = std::move(mounter); }
    // Runs a callback once after the window's next frame is made (its scene handed to the render thread).
    using FrameHook = std::function<void(std::function<void()>)>;
    void setFrameHook(FrameHook hook) { m_frameHook = std::move(hook); }
    // Runs a callback once the window's first frame is made, soon after when it already was.
    void setFirstFrameHook(FrameHook hook) { m_firstFrameHook = std::move(hook); }

    // The main window, prepared by the locale holder at each change.
    void setWindowManager(WindowManager *manager) { m_windowManager = manager; }

    BootstrapState *bootstrapState() const { return m_state.get(); }
    BootstrapServices &bootstrapServices() { return *m_services; }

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
    void mountRoot(platform::PrefsStore &prefs, const QStringList &launchArgs) override;
    void whenFirstFrameRendered(std::function<void()> callback) override;
    void ensureNavigatorAndMenuBridge() override;

private:
    std::unique_ptr<BootstrapServices> m_services;
    std::unique_ptr<BootstrapState> m_state;
    Mounter m_mounter;
    WindowManager *m_windowManager = nullptr;
    FrameHook m_frameHook;
    FrameHook m_firstFrameHook;
};

// The bootstrap services of this build; FrameHook as above.
// The screens the home page opens that other subsystems have not built yet: each is a stand-in
// named after the screen. The quick-download screen is the composition root's (empty here).
home::HomeScreens homeScreenStandIns();
// The saved links' pull that cloud sync starts for each signed-in user (a stand-in until set).
void setSavedLinksSync(std::function<QCoro::Task<>(QString uid)> sync);
// The assistant's start-up steps and the holders it offers to the screens (stand-ins until set).
struct AssistantStartup {
    std::function<void(platform::PrefsStore &)> applyPrefs;
    std::function<void(platform::PrefsStore &)> applyVoicePrefs;
    std::function<void()> installIntentDispatcher;
    QObject *assistant = nullptr;
    QObject *pageContext = nullptr;
    QObject *diagnostics = nullptr;
};
void setAssistantStartup(AssistantStartup startup);
// The quick downloader service: the bootstrap state makes it, starts it and hands it to the share
// intake (stand-ins until set).
struct QuickDownloaderStartup {
    std::function<QObject *()> create;
    std::function<void(QObject *)> initialize;
    std::function<desktop::ShareIntentCoordinator::QuickDownloader(QObject *)> shareIntake;
};
void setQuickDownloaderStartup(QuickDownloaderStartup startup);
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

std::unique_ptr<BootstrapServices> makeDefaultBootstrapServices(DefaultStartupSteps::FrameHook *frameHook,
                                                                DefaultStartupSteps::FrameHook *firstFrameHook = nullptr);

} // namespace corvane::shell

namespace corvane::shell {

// Calls of screens into other subsystems; those not built yet stand in (same rule as above).
// DefaultBrowserService::requestDefault: asks the host to make the browser the default; never fails.
QCoro::Task<> requestDefaultBrowser();
// NotificationService::requestOsPermission: nothing to ask on the desktop; never fails.
QCoro::Task<> requestNotificationPermission();
// NotificationService::setLanguage on the service found among the holders (none: nothing).
QCoro::Task<> setNotificationLanguage(QObject *notificationService, QString code);
// The language of the background download service's notices (not stored).
void setDownloadNoticeLanguage(const QString &code);

// What the settings screens use of other subsystems, as settingsui::install first installs it: the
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

} // namespace corvane::shell
