#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QObject;

namespace corvane::desktop {
class TranslateSheetHost;
}
namespace corvane::downloadsui {
class LinkStorageService;
class StorageCleaner;
} // namespace corvane::downloadsui
namespace corvane::navigation {
class MainNavControllerState;
}
namespace corvane::platform {
class Clipboard;
class HttpClient;
class PrefsStore;
class SecureStore;
}

namespace corvane::settings {
class AssistantSwitch;
class NeighbourScreens;
}

namespace corvane::webview {
class BrowserSettingsService;
class IWebViewController;
}

namespace corvane::assistant {

struct AssistantViews;
struct DispatcherServices;
class OsselBrainService;
class OsselDiagnosticsService;
class OsselHostBridge;
class OsselMcpService;

// The main navigation's actions on the assistant's host bridge (the composition root hands both,
// over install's bridge, to the main navigation's table): a main navigation attaches when it
// starts; one that ends detaches only while it is still the one attached, so a newer one keeps its
// actions.
void attachHostBridge(OsselHostBridge &bridge, navigation::MainNavControllerState *state);
void detachHostBridge(OsselHostBridge &bridge, navigation::MainNavControllerState *state);

// The route of the assistant's key command (the desktop's command bridge): opens the chat sheet
// over the current screen.
void openChatSheet();

// The holders the assistant offers to the screens and its floating launcher above them; the
// composition root hands them to the start-up and the shell.
struct StartupHooks {
    QObject *assistant = nullptr;
    QObject *pageContext = nullptr;
    // The answers of free questions and the diagnostics screen's probes, both over install's client.
    std::shared_ptr<OsselBrainService> answers;
    // The client of the user's tool servers, over install's client and secure store: the tool
    // routing, the tool-server settings page and the diagnostics all go through this one.
    std::shared_ptr<OsselMcpService> mcp;
    std::shared_ptr<OsselDiagnosticsService> diagnostics;
    QUrl floatingLauncher;
    // The spoken "clear browsing data": what the storage manager clears for it (the history, the
    // cache and the cookies with the rest of the sites' data; the downloads stay) through the
    // cleaner install was given. Empty before install.
    std::function<QCoro::Task<>()> clearBrowsingData;
    // The spoken "save this page": the page's link into the saved links install was given. Empty
    // before install.
    std::function<QCoro::Task<>(QString url, QString title)> saveToReadingList;
    // The spoken "copy": the text into the clipboard install was given. Empty before install.
    std::function<void(const QString &text)> copyText;
    // The bridge to the main navigation's actions, which the main navigation attaches to and the
    // intent dispatcher acts through.
    std::shared_ptr<OsselHostBridge> hostBridge;
    // The spoken "translate": the translate sheet over a page, through the host install was given.
    // Empty before install.
    std::function<bool(webview::IWebViewController *controller)> showTranslateSheet;
};

// The assistant in the running program: the settings switch and the voice input's unavailable
// message; it answers the holders and the floating launcher. Called before the shell starts, whose
// start-up reads the assistant's switches (OsselAssistantService and OsselVoiceService applyPrefs)
// and installs the intent dispatcher over these hooks. storage is the program's cleaner, links its
// saved links and clipboard the desktop's, which the spoken copy and the diagnostics copy into; http
// is the program's client, which the answers, the diagnostics and the tool servers go through;
// secrets keeps the tool servers' tokens; the translate sheet opens through translateSheets. All
// outlive the assistant.
StartupHooks install(const downloadsui::StorageCleaner &storage, downloadsui::LinkStorageService &links, platform::Clipboard &clipboard,
                     platform::HttpClient &http, platform::SecureStore &secrets, desktop::TranslateSheetHost &translateSheets);

// The settings card's on/off switch, and the settings' ways into the assistant's screens (its
// servers and its diagnostics).
settings::AssistantSwitch &settingsSwitch();
settings::NeighbourScreens &settingsScreens();

// What the assistant's screens that QML makes reach of what install handed out (the composition
// root attaches it to the views' engine, attachViews).
AssistantViews viewsOf(const StartupHooks &startup);

// The one intent dispatcher, on the app's navigator (start-up calls it once the navigator exists),
// over what install handed out and the program's older browser switches (which outlive it).
void installIntentDispatcher(const StartupHooks &startup, webview::BrowserSettingsService &browserSettings);

// The start page's and the browser's microphones: one spoken request through the assistant's voice
// input, its text handed on (empty when nothing was understood).
void listenForSearch(std::function<void(const QString &)> done);

// What the program's intent dispatcher runs on: the app's navigator (screens of the assistant's own
// open inside its screen host, the route "/ossel-screen"), the browser session, the settings'
// neighbours and the assistant's own services, and the clear of browsing data of startup.
DispatcherServices dispatcherServices(const StartupHooks &startup);
// The screen host's route on the app's navigator (install() registers it).
void registerScreenHost();

} // namespace corvane::assistant
