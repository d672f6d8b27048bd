#pragma once

#include "assistant/install.h"
#include "quickdl/install.h"
#include "shell/screencalls.h"
#include "shell/windowstartup.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace corvane::accounts {
class BrowserAccountService;
class BrowserSyncService;
class SiteStoreService;
struct CloudSyncPeers;
struct Installed;
}
namespace corvane::audio {
class AudioArtworkService;
class AudioUrlService;
}
namespace corvane::downloads {
class BackgroundDownloadService;
class CentralDownloadManager;
}
namespace corvane::downloadsui {
class LinkStorageService;
}
namespace corvane::platform {
class FfmpegRunner;
struct PlayerBackends;
}
namespace corvane::shell {
class ShellSlots;
}
namespace corvane::webview {
class BrowserSettingsService;
}
namespace corvane::extensions {
class ExtensionThemeService;
}
namespace corvane::filtering {
class AdFilterService;
class UserScriptService;
}
namespace corvane::video {
class VideoPlaybackSettings;
}
namespace corvane::audio {
class AudioMetadataService;
}
namespace corvane::library {
class MediaSyncService;
class PlayHistoryService;
}
namespace corvane::platform {
class CloudAuth;
class HttpClient;
class Lifecycle;
}

namespace corvane::app {

// The holders the assistant offers to the screens and the hooks its intent dispatcher is installed over.
using AssistantStartup = assistant::StartupHooks;
// The quick downloader service: the bootstrap state makes it, starts it and hands it to the share
// intake (a build without it hands an empty one and starts without it).
using QuickDownloaderStartup = quickdl::ServiceStartup;
// What the start-up sequence starts of the accounts: the account service (initAccounts) and the
// browsing data's cloud sync, which the site store's changes push through from then on; without
// them, or once the account service is gone, it starts neither and the site store's changes push
// nothing (the sync outlives the service, so the sync is reached only while the service is there).
// initCloudApp reads the stored session of the cloud authentication (none: nobody signs in).
struct AccountsStartup {
    QPointer<accounts::BrowserAccountService> account{};
    accounts::BrowserSyncService *sync = nullptr;
    platform::CloudAuth *auth = nullptr;
    QPointer<accounts::SiteStoreService> siteStore{};
};
// What the assistant's, the quick downloader's and the accounts' install functions answered, which
// the start-up steps and their bootstrap services are handed by reference (the composition keeps it
// for the window's life).
struct StartupParts {
    AssistantStartup assistant{};
    QuickDownloaderStartup quickDownloader{};
    AccountsStartup accounts{};
    // The ad filter that initAdFilter loads and builds (the filtering's install made it); none: no
    // filter to start.
    filtering::AdFilterService *adFilters = nullptr;
    // The video playback options loadVideoPlaybackSettings reads (the program's, handed to the
    // viewers); none: nothing to load.
    video::VideoPlaybackSettings *videoPlayback = nullptr;
    // The tag reader the audio engine shares with the library's views (the audio install made it);
    // none: the engine reads tags afresh each time.
    audio::AudioMetadataService *tags = nullptr;
};
// The production start-up steps and bootstrap services; each step calls the subsystem that does it.
class DefaultStartupSteps : public shell::WindowStartupSteps {
public:
    // extensionThemes: the program's one, whose colours the app's accent follows from the start on;
    // catalogue: the music catalogue the audio engine asks for lengths and art (both outlive this
    // and the engine); links: the link service the audio engine resolves through; scripts: the
    // user-script store that cloud sync copies and shared files install into; history: the play
    // history that loads and then follows the audio engine (bootstrapPlayHistory); downloads: the
    // download queue whose kept tasks the start-up restores; browserSettings: the older browser
    // switches the assistant's dispatcher reads and sets; http: the program's client, which the
    // audio engine and the home background fetch through; ffmpeg: the program's runner, whose
    // frames the audio engine makes a video file's cover of; parts: the assistant, quick
    // downloader and accounts it starts (outliving this too); lifecycle: the returns to the front
    // the share intake follows (outliving this); players: the program's players, which the audio
    // engine plays on (outliving the engine).
    DefaultStartupSteps(extensions::ExtensionThemeService &extensionThemes, audio::AudioArtworkService &catalogue,
                        audio::AudioUrlService &links, filtering::UserScriptService &scripts,
                        library::PlayHistoryService &history, downloads::CentralDownloadManager &downloads,
                        webview::BrowserSettingsService &browserSettings, platform::HttpClient &http,
                        const platform::FfmpegRunner &ffmpeg, const StartupParts &parts, platform::Lifecycle &lifecycle,
                        const platform::PlayerBackends &players);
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

private:
    extensions::ExtensionThemeService &m_extensionThemes;
    audio::AudioArtworkService &m_catalogue;
    audio::AudioUrlService &m_links;
    filtering::UserScriptService &m_scripts;
    library::PlayHistoryService &m_history;
    webview::BrowserSettingsService &m_browserSettings;
    platform::HttpClient &m_http;
    const platform::FfmpegRunner &m_ffmpeg;
    const StartupParts &m_parts;
    const platform::PlayerBackends &m_players;
    // The program's platform facts, settled by initAppPlatform.
    shell::AppPlatform m_platform;
};

// The assistant's and the quick downloader's floating overlays put into the shell's slots.
void useAssistant(const AssistantStartup &startup, shell::ShellSlots &shellSlots);
void useQuickDownloader(const QuickDownloaderStartup &startup, shell::ShellSlots &shellSlots);
// The accounts' gate dialogs put into the shell's dialog host; answers what start-up starts of them.
AccountsStartup useAccounts(const accounts::Installed &accounts, shell::ShellSlots &shellSlots);

// Cloud sync's calls into the user scripts, the saved links and the audio library's media sync
// (all three outlive the sync); the accounts' install adds the site store it makes.
accounts::CloudSyncPeers cloudSyncPeers(filtering::UserScriptService &scripts, library::MediaSyncService &media,
                                        downloadsui::LinkStorageService &links);

// The bootstrap services of this build, over the user-script store, the download queue, the
// program's HTTP client, the parts start-up starts, the lifecycle the share intake follows (all five
// outlive the services) and the steps' frame hooks.
std::unique_ptr<shell::BootstrapServices> makeDefaultBootstrapServices(filtering::UserScriptService &scripts,
                                                                       downloads::CentralDownloadManager &downloads,
                                                                       platform::HttpClient &http, const StartupParts &parts,
                                                                       platform::Lifecycle &lifecycle,
                                                                       DefaultStartupSteps::FrameHook *frameHook,
                                                                       DefaultStartupSteps::FrameHook *firstFrameHook = nullptr);

// What the shell's start-up screens and the settings' default-browser row call: the default-browser
// service, the notification service's permission and language, and the language of the download
// notices.
shell::ScreenCalls screenCalls(downloads::BackgroundDownloadService &notices);

} // namespace corvane::app
