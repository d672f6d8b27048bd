// The tables of what each screen calls in the others, made in one place: the settings screens', the
// browser chrome's, the start screen's, the home page's and the desktop commands'.
#include "app/neighbours.h"

#include "accounts/install.h"
#include "assistant/install.h"
#include "audio/audiomanager.h"
#include "audio/videositeclient.h"
#include "browser/platformbrowserpagestate.h"
#include "chrome/chromeflags.h"
#include "chrome/qrscanner.h"
#include "desktop/desktoppagecommands.h"
#include "desktop/notificationservice.h"
#include "desktop/pagesaver.h"
#include "desktop/sharehelper.h"
#include "desktop/translatesheetstate.h"
#include "desktop/windowswindowchrome.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/videositedownloads.h"
#include "downloads/youtubedownloadservice.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/install.h"
#include "home/tasks.h"
#include "library/install.h"
#include "navigation/browsersession.h"
#include "navigation/customenginestore.h"
#include "navigation/faviconservice.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/shortcutservice.h"
#include "platform/clockwait.h"
#include "platform/launcher.h"
#include "platform/pingate.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloaderservice.h"
#include "settings/browserprefs.h"
#include "platform/appnavigator.h"
#include "shell/applockgate.h"
#include "shell/logging.h"
#include "shell/screencalls.h"
#include "video/videoplaybacksettings.h"
#include "webview/focusedediting.h"

#include <QPointer>
#include <QCoreApplication>
#include <QTimer>

namespace corvane::app {

namespace {

// Every screen the settings open, each sent to the subsystem that owns it: the browser window's
// pages (the extensions page, answering an address to open or nothing; the keyboard shortcuts
// page, the help centre and the toolbar customiser), the saved links', the personal data's and the
// assistant's. The switch names every screen and has no default, so a screen added without an
// owner fails the build (warnings are errors).
class SettingsScreens : public settings::NeighbourScreens {
public:
    // Two kinds of answer come out of here. Screens that can return something are awaited and
    // their value is passed on; the keyboard shortcuts, help centre and toolbar pages are pushed
    // and answered at once with an empty QVariant, so a caller awaiting them resumes while the
    // page is still open.
    QCoro::Task<QVariant> open(Screen screen) override
    {
        switch (screen) {
        case Screen::OnlineVideoPlaylists:
        case Screen::BookmarkPicker: {
            // The task is held in a named local, so it lives in this coroutine's frame for as long
            // as it is awaited. The other two delegating cases do the same.
            auto opened = downloadsui::settingsScreens().open(screen);
            co_return co_await opened;
        }
        case Screen::SavedPasswords:
        case Screen::PaymentMethods: {
            auto opened = accounts::settingsScreens().open(screen);
            co_return co_await opened;
        }
        case Screen::McpServers:
        case Screen::AssistantDiagnostics: {
            auto opened = assistant::settingsScreens().open(screen);
            co_return co_await opened;
        }
        case Screen::KeyboardShortcuts:
            platform::AppNavigator::instance().push(desktop::keyboardShortcutsPageView());
            co_return QVariant();
        case Screen::Extensions: {
            // The extensions page as a page of its own; what it closes with goes back to the hub.
            platform::Completion<QVariant> closed;
            // The callback takes its own copy of the completion, and mutable lets it call complete
            // on that copy. The wait further down is on the original, so this relies on copies of
            // a completion sharing one state.
            const bool shown = platform::AppNavigator::instance().pushForResult(
                QUrl(QStringLiteral("qrc:/Corvane/Chrome/qml/ExtensionsPage.qml")), {{QStringLiteral("closesItself"), true}},
                [closed](const QVariant &result) mutable { closed.complete(result); });
            // A page that could not be shown is answered with an empty value here, before the wait
            // for its closing result begins.
            if (!shown)
                co_return QVariant();
            auto wait = closed.wait();
            co_return co_await wait;
        }
        case Screen::HelpCentre:
            platform::AppNavigator::instance().push(desktop::faqPageView());
            co_return QVariant();
        case Screen::CustomizeToolbar:
            platform::AppNavigator::instance().push(QUrl(QStringLiteral("qrc:/Corvane/Chrome/qml/CustomizeToolbarPage.qml")));
            co_return QVariant();
        }
        // Each case above returns by itself, so this is reached only by a value that is none of
        // the named screens. It gives such a value an empty answer.
        co_return QVariant();
    }
};

} // namespace

// The clean-links state stays in the share helper and no copy is kept here, so the settings screen
// reads what the helper itself holds.
bool SheetShareActions::isCleanLinksEnabled() { return m_share.isCleanLinksEnabled(); }

void SheetShareActions::setCleanLinksEnabled(bool enabled) { m_share.setCleanLinksEnabled(enabled); }

// The strings are taken by value, so this coroutine's frame owns them until the share has
// finished, whatever becomes of the caller's own. The sheet is the one this object was built with;
// the caller chooses only the text, subject and anchor.
QCoro::Task<> SheetShareActions::shareText(QString text, QString subject, QRectF anchor)
{
    co_await m_share.shareText(m_sheet, text, subject, anchor);
}

// The playback settings are a QObject and cannot be copied, so they are held by reference and must
// outlive this object.
PlaybackQualitySetting::PlaybackQualitySetting(video::VideoPlaybackSettings &playback)
    : m_playback(playback)
{
    // One signal is connected straight to the other, so a change made anywhere in the playback
    // settings reaches the settings screen, not just one made through the setter below.
    connect(&playback, &video::VideoPlaybackSettings::preferredQualityChanged, this, &VideoQualitySetting::changed);
}

QString PlaybackQualitySetting::preferredQuality() const { return m_playback.preferredQuality(); }

void PlaybackQualitySetting::setPreferredQuality(const QString &quality)
{
    // Storing is a task and this setter cannot await it, so it is detached under a label and the
    // setter returns without waiting for the result. Nothing is emitted here: the screen hears of
    // the change through the signal relayed in the constructor.
    home::detach(m_playback.setPreferredQuality(quality), "storing the video quality");
}

LauncherNotificationSwitch::LauncherNotificationSwitch(platform::Launcher &launcher)
    : m_launcher(launcher)
{
    // The service is a single shared instance, so a switch made elsewhere in the application is
    // relayed to the settings screen as well.
    connect(&service(), &desktop::NotificationService::enabledChanged, this, &NotificationSwitch::enabledChanged);
}

bool LauncherNotificationSwitch::enabled() const { return service().enabled(); }

void LauncherNotificationSwitch::loadEnabledFromPrefs() { service().loadEnabledFromPrefs(); }

bool LauncherNotificationSwitch::isOsPermissionGranted() { return service().isOsPermissionGranted(); }

void LauncherNotificationSwitch::setEnabled(bool enabled) { service().setEnabled(enabled); }

// The one call here that goes to the launcher; the enabled state and the permission question
// belong to the notification service.
bool LauncherNotificationSwitch::openAppSettings() { return m_launcher.openNotificationSettings(); }

// A static member, which is why the const enabled() can call it. The signal connection and the
// calls above all take the service from here, so they act on the same instance.
desktop::NotificationService &LauncherNotificationSwitch::service() { return desktop::NotificationService::instance(); }

settings::SettingsNeighbours settingsNeighbours(const PersonalDataNeighbours &personalData, settings::ShareActions &share,
                                                settings::NotificationSwitch &notifications, settings::VideoQualitySetting &videoQuality,
                                                navigation::CustomEngineStore &engines)
{
    // Made on the first call and kept until the program ends, so a reference to it stays good
    // after this function returns. The class has no state, so later calls can share the one
    // object.
    static SettingsScreens screens;
    // The arguments go by the constructor's order, not by this function's: engines is the last
    // parameter above but the first one here. The two switches that are not parameters come from
    // the quick downloader and the assistant.
    return settings::SettingsNeighbours(engines, notifications, quickdl::settingsSwitches(),
                                        videoQuality, assistant::settingsSwitch(), share, personalData.dataTransfer,
                                        personalData.sensitiveCheck, screens);
}

namespace {

// The chrome's table without what needs a service handed in.
chrome::ChromeNeighbours chromeCalls()
{
    // Two callers build on this table. chromeNeighbours adds the five entries that need services,
    // and pageCommandServices borrows showHistory and showBookmarks, so a shortcut opens the same
    // sheet as the browser chrome. The five are not set in what is returned here.
    chrome::ChromeNeighbours n;
    // This entry works on the page it is given, so the caller must pass one. The history and
    // bookmarks entries below ignore their page argument and may be called with null.
    n.showTabsOverview = [](browser::PlatformBrowserPageState *p) { p->showTabsOverview(); };
    // The start screen's sheets, over the browser page.
    n.showHistory = [](browser::PlatformBrowserPageState *) {
        // The controller is looked up at each call rather than captured, so the table can be made
        // before there is one. With none active the call does nothing.
        if (navigation::MainNavControllerState *nav = navigation::MainNavControllerState::active())
            nav->showHistorySheet();
    };
    n.showBookmarks = [](browser::PlatformBrowserPageState *) {
        if (navigation::MainNavControllerState *nav = navigation::MainNavControllerState::active())
            nav->showBookmarksSheet();
    };
    n.voiceSearch = &assistant::listenForSearch;
    // The media button's switch is the quick downloader's floating button.
    n.mediaButtonEnabled = [] { return quickdl::settingsSwitches().floatingButton(); };
    // Writes to the same switches that settingsNeighbours hands to the settings screens, so the
    // toolbar's button and the settings page act on one state.
    n.setMediaButtonEnabled = [](bool on) { quickdl::settingsSwitches().setFloatingButtonEnabled(on); };
    return n;
}

} // namespace

chrome::ChromeNeighbours chromeNeighbours(platform::CameraPermission &camera, platform::ShareSheet &sheet, platform::HttpClient &http,
                                          desktop::DesktopCommands &desktop, desktop::ShareHelper &share)
{
    // The entries added below capture the services by reference or by address, so those must
    // outlive the returned table and its copies.
    chrome::ChromeNeighbours n = chromeCalls();
    n.translatePage = [&desktop](browser::PlatformBrowserPageState *p) { desktop.translateSheets.translatePage(p); };
    n.saveCurrentPage = [&desktop](browser::PlatformBrowserPageState *p) { desktop.pageSaver.saveCurrentPage(p); };
    // The application menu's items take the road of every desktop command.
    n.runCommand = [&commands = desktop.commands](browser::PlatformBrowserPageState *p, const QString &command) {
        // The inner lambda is a coroutine and captures nothing on purpose: captures live in the
        // lambda object, a temporary that is gone at the end of this statement, while parameters
        // are copied into the coroutine's frame. The command is therefore copied, and the page is
        // held by a QPointer, which turns null if the page is destroyed.
        home::detach([](desktop::DesktopPageCommands *commands, QPointer<browser::PlatformBrowserPageState> p, QString command) -> QCoro::Task<> {
            // With no page the command is dropped, and the task ends without calling run.
            if (p)
                co_await commands->run(p.data(), command);
        }(&commands, p, command),
                     "a menu command");
    };
    n.shareLink = [&sheet, &http, &share](const QString &url) {
        // Passed as parameters for the same reason as in runCommand: the address is copied into
        // the coroutine's frame, because the reference the outer lambda received may be gone
        // before the share finishes.
        home::detach([](desktop::ShareHelper *share, platform::ShareSheet *sheet, QString url, platform::HttpClient *http) -> QCoro::Task<> {
            co_await share->shareLink(*sheet, url, QString(), QRectF(), *http);
        }(&share, &sheet, url, &http),
                     "sharing a link");
    };
    n.scanQr = [&camera](webview::IWebViewController *view, platform::MessageBarHost *messages) {
        // The camera permission is fixed when the table is made; the view to scan for and the
        // place for messages come with each call.
        chrome::QrScanner::ensureCameraAndScan(camera, view, messages);
    };
    return n;
}

// Stops the audio, cancels the unfinished downloads, then schedules the exit and returns, so the
// caller still runs for a moment afterwards. The exit itself is a parameter, which keeps this
// function free of how the process ends; mainNavNeighbours passes QCoreApplication::exit.
void quitFully(downloads::CentralDownloadManager &queue, std::function<void(int code)> exit)
{
    // Each step fails on its own; the quit goes on.
    try {
        // The manager is asked for only if it already exists. Stopping is a task that is detached,
        // not awaited, so it goes on during the delay before the exit, and this try covers just
        // what is thrown while it is being started.
        if (audio::AudioManager::exists())
            home::detach(audio::AudioManager::instance().stop(), "stopping audio before quitting");
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "audio not stopped before quitting:" << e.what();
    }
    try {
        for (const downloads::DownloadTask &task : queue.tasks()) {
            using downloads::DownloadStatus;
            // Tasks in these three states have nothing left to cancel. With one task complete, one
            // failed and one in some other state, only the third reaches cancelTask.
            if (task.status == DownloadStatus::Complete || task.status == DownloadStatus::Failed
                || task.status == DownloadStatus::Cancelled)
                continue;
            // A try for each task, so one that cannot be cancelled is logged and the loop moves on
            // to the next. The outer try is for a failure to list the tasks at all.
            try {
                queue.cancelTask(task.id);
            } catch (const std::exception &e) {
                qCWarning(lcShell) << "a download was not cancelled before quitting:" << e.what();
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "downloads not cancelled before quitting:" << e.what();
    }
    // Keeps the event loop running for 250 ms, in which the detached audio stop can make progress;
    // one that takes longer is not waited for. With qApp as the context, the callback runs in the
    // application object's thread. The exit code is 0 even when a step above failed.
    QTimer::singleShot(250, qApp, [exit = std::move(exit)] { exit(0); });
}

// The designated initialisers below must stay in the order in which the struct declares its
// members, or the code does not compile. The queue, sheet, share helper and host bridge are
// captured by reference and have to outlive the table.
navigation::MainNavNeighbours mainNavNeighbours(browser::BrowsingLibrary &library, const home::HomeScreens &home,
                                                downloads::CentralDownloadManager &queue, platform::ShareSheet &sheet,
                                                assistant::OsselHostBridge &hostBridge, desktop::ShareHelper &share)
{
    // The offered links and the memory of copied links are the quick downloader's; the media saver
    // and the audio library open what the home page opens; the host bridge is the assistant's.
    return {.library = library,
            .openMediaSaver = home.quickDownload,
            .privateTabActive = [] { return chrome::ChromeFlags::instance().privateTabActive(); },
            .offerLink = &quickdl::offerLink,
            .withdrawOffer = &quickdl::withdrawOffer,
            .listen = &assistant::listenForSearch,
            .attachHostBridge = [&hostBridge](navigation::MainNavControllerState *state) { assistant::attachHostBridge(hostBridge, state); },
            .detachHostBridge = [&hostBridge](navigation::MainNavControllerState *state) { assistant::detachHostBridge(hostBridge, state); },
            .shareText =
                [&sheet, &share](const QString &text, const QString &subject) {
                    // A coroutine without captures again, so that the text and subject are copied
                    // into its frame and outlive the references the outer lambda was called with.
                    home::detach([](desktop::ShareHelper *share, platform::ShareSheet *sheet, QString text, QString subject) -> QCoro::Task<> {
                        // Sharing tabs has no place on screen to point at, so a null rectangle
                        // goes where SheetShareActions::shareText hands on its caller's anchor.
                        co_await share->shareText(*sheet, text, subject, QRectF());
                    }(&share, &sheet, text, subject),
                                 "sharing tabs");
                },
            .openAudioLibrary = home.audioLibrary,
            .exitApp = [&queue] { quitFully(queue, [](int code) { QCoreApplication::exit(code); }); },
            .isDefaultBrowser = &desktop::DefaultBrowserService::isDefault,
            .requestDefaultBrowser = &desktop::DefaultBrowserService::requestDefault,
            .homeRequestCount = &quickdl::homeRequestCount,
            .followHomeRequests = &quickdl::followHomeRequests,
            .clipboard = quickdl::clipboardMemory()};
}

namespace {

// Gives back a function to call later. It keeps its own copy of the address, since the string
// passed in is usually a temporary, and it pushes a page each time it is called.
std::function<void()> pushPage(const QString &page)
{
    return [page] { platform::AppNavigator::instance().push(QUrl(page)); };
}

// Used by both the shortcut commands and the launcher links, so the two open the audio library in
// the same way.
void openAudioLibraryScreen() { library::openAudioLibrary(false); }

void openQuickDownloadScreen(const QString &url) { quickdl::openQuickDownload(url); }

// Does not push a page itself: it emits the router's signal, and what is connected to that signal
// does the opening. With nothing connected the call has no effect. The router is captured by
// reference and must outlive the function.
std::function<void()> openDownloadsScreen(downloadsui::DownloadsRouter &router)
{
    return [&router] { emit router.downloadsScreenRequested(); };
}

// The screens that shortcut commands name, when no page takes the command.
desktop::CommandScreens::Routes commandRoutes(downloadsui::DownloadsRouter &router, std::function<bool()> navigatorReady,
                                              std::function<void(std::function<void()>)> afterFrame)
{
    desktop::CommandScreens::Routes routes;
    // Both functions are copied, not moved, because desktopServices gives the same pair to the
    // launcher links' table.
    routes.navigatorReady = navigatorReady;
    routes.afterFrame = afterFrame;
    routes.settings = pushPage(QStringLiteral("qrc:/Corvane/Settings/qml/SettingsPage.qml"));
    // Home is the bottom of the page stack, so it is reached by closing what lies above it and not
    // by pushing another page.
    routes.appHome = [] { platform::AppNavigator::instance().popToRoot(); };
    routes.downloads = openDownloadsScreen(router);
    routes.gallery = pushPage(QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml"));
    routes.linkStorage = [&router] { router.openLinkStorage(); };
    routes.lockedFolder = pushPage(QStringLiteral("qrc:/Corvane/Storage/qml/LockedFolderPage.qml"));
    routes.audioLibrary = &openAudioLibraryScreen;
    routes.assistant = &assistant::openChatSheet;
    routes.extensionLibrary = pushPage(QStringLiteral("qrc:/Corvane/Extensions/qml/ExtensionLibraryPage.qml"));
    routes.newBrowserPage = [] {
        // The search engine is read when the command runs, so a change of engine in the settings
        // counts for the next page opened.
        navigation::BrowserSession::instance().openInNewTab(settings::BrowserPrefs::instance().searchEngine().homeUrl());
    };
    // A private page starts blank, while the ordinary one above starts at the search engine's home
    // address.
    routes.newPrivateBrowserPage = [] { navigation::BrowserSession::instance().openInNewPrivateTab(QStringLiteral("about:blank")); };
    return routes;
}

// What a browser page's commands open beyond the page itself.
desktop::DesktopPageCommands::Services pageCommandServices(desktop::PageSaver &pageSaver, webview::FocusedEditing &editing)
{
    // This table is needed just while the function runs: the two entries taken from it are copied
    // into the wrappers made below.
    const chrome::ChromeNeighbours chrome = chromeCalls();
    desktop::DesktopPageCommands::Services commands;
    commands.savePage = [&pageSaver](browser::PlatformBrowserPageState *p) { pageSaver.saveCurrentPage(p); };
    // Away from a browser page the start screen's sheets open on the start screen, over nothing
    // else.
    const auto onStartScreen = [](const desktop::DesktopPageCommands::PageAction &show) {
        // The order matters. Called with null, it first returns to the start screen and then shows
        // the sheet, which so opens on the start screen and not over, say, a settings page. Called
        // with a page, it leaves the stack alone and the sheet opens over that page. Passing null
        // on is allowed because the two wrapped entries do not use their argument.
        return [show](browser::PlatformBrowserPageState *page) {
            if (!page)
                platform::AppNavigator::instance().popToRoot();
            show(page);
        };
    };
    commands.showHistory = onStartScreen(chrome.showHistory);
    commands.showBookmarks = onStartScreen(chrome.showBookmarks);
    // The about dialog is the settings hub's: the hub opens with it shown.
    commands.showAbout = [](browser::PlatformBrowserPageState *) {
        // The same page that the settings route pushes, but with showAbout set to true.
        platform::AppNavigator::instance().push(QUrl(QStringLiteral("qrc:/Corvane/Settings/qml/SettingsPage.qml")),
                                                {{QStringLiteral("showAbout"), true}});
    };
    commands.showKeyboardShortcuts = [](browser::PlatformBrowserPageState *) {
        platform::AppNavigator::instance().push(desktop::keyboardShortcutsPageView());
    };
    commands.showHelp = [](browser::PlatformBrowserPageState *) { platform::AppNavigator::instance().push(desktop::faqPageView()); };
    // This and the two entries after it act on the page's own tabs, so they need a page, unlike
    // the history, about, shortcuts and help entries, which work without one.
    commands.splitWithNextTab = [](browser::PlatformBrowserPageState *p) { p->pageTabs()->splitWithNextTab(); };
    commands.closeSplitView = [](browser::PlatformBrowserPageState *p) { p->pageTabs()->closeSplitView(); };
    // The menu is asked for through the page's own signal, with the index of its current tab, so
    // it concerns the tab the user is looking at.
    commands.showTabContextMenu = [](browser::PlatformBrowserPageState *p) { emit p->tabContextMenuRequested(p->currentIndex()); };
    // Quitting is DesktopPageCommands::quitRequested, which the composition connects to the full quit.
    commands.quickDownloader = &openQuickDownloadScreen;
    // The field or page the user was in before a menu took the focus.
    commands.editFocused = [&editing](QKeySequence::StandardKey key) { editing.run(key); };
    return commands;
}

// The screens the launcher links open.
desktop::WidgetRouterService::Screens routerScreens(downloadsui::DownloadsRouter &router, std::function<bool()> navigatorReady,
                                                    std::function<void(std::function<void()>)> afterFrame)
{
    desktop::WidgetRouterService::Screens screens;
    screens.navigatorReady = navigatorReady;
    screens.afterFrame = afterFrame;
    screens.mainNavigationAlone = [] { platform::AppNavigator::instance().popToRoot(); };
    screens.audioLibrary = &openAudioLibraryScreen;
    screens.extensionLibrary = pushPage(QStringLiteral("qrc:/Corvane/Extensions/qml/ExtensionLibraryPage.qml"));
    screens.quickDownload = &openQuickDownloadScreen;
    screens.hideQuickDownloaderWithDismissal = [] {
        // The service is looked up when the link arrives. If there is none there is nothing to
        // hide, and the link does nothing; enableFloatingButton below follows the same rule.
        if (quickdl::QuickDownloaderService *service = quickdl::QuickDownloaderService::current())
            service->hideDownloader(true);
    };
    screens.enableFloatingButton = [] {
        if (quickdl::QuickDownloaderService *service = quickdl::QuickDownloaderService::current())
            service->enableFloatingButton();
    };
    screens.browser = [](const QString &url, bool isPrivate) {
        // The choice between private and ordinary has to be made here, because the session has a
        // separate call for each.
        if (isPrivate)
            navigation::BrowserSession::instance().openInNewPrivateTab(url);
        else
            navigation::BrowserSession::instance().openInNewTab(url);
    };
    screens.searchHomeUrl = [] { return settings::BrowserPrefs::instance().searchEngine().homeUrl(); };
    screens.downloads = openDownloadsScreen(router);
    screens.onlineMedia = [](const QString &url) {
        platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer, {{QStringLiteral("onlineUrl"), url}});
    };
    screens.audioPlayer = [](const QString &path) {
        // The link names a single file, so the index handed to the player is 0.
        platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, {{QStringLiteral("file"), path}, {QStringLiteral("initialIndex"), 0}});
    };
    screens.searchEntry = [](desktop::WidgetEntryMode mode) {
        // The mode crosses to the view as a string property. PlayUrl becomes "playUrl" and any
        // other mode becomes "search", so a mode added later would open as a search until it is
        // given a name here.
        platform::AppNavigator::instance().push(
            desktop::widgetSearchEntryView(),
            {{QStringLiteral("mode"), mode == desktop::WidgetEntryMode::PlayUrl ? QStringLiteral("playUrl") : QStringLiteral("search")}});
    };
    screens.urlActions = [](desktop::WidgetUrlActionMode mode) {
        // Play gives "play", Download gives "download", and whatever remains gives "browser".
        // These names are what the view receives, so they must match what it expects.
        const QString name = mode == desktop::WidgetUrlActionMode::Play       ? QStringLiteral("play")
                             : mode == desktop::WidgetUrlActionMode::Download ? QStringLiteral("download")
                                                                              : QStringLiteral("browser");
        platform::AppNavigator::instance().push(desktop::widgetUrlActionsView(), {{QStringLiteral("mode"), name}});
    };
    return screens;
}

// What the quick screens open. They give way to what they open: going back returns below them.
desktop::WidgetScreenServices widgetScreenServices(navigation::ShortcutService &shortcuts)
{
    desktop::WidgetScreenServices screens;
    screens.browser = [](QObject *, const QString &url) {
        // The quick screen is closed before the tab is opened. pop takes off the topmost page, and
        // that is the quick screen only as long as nothing has been opened over it; quickDownload
        // below keeps the same order.
        platform::AppNavigator::instance().pop();
        navigation::BrowserSession::instance().openInNewTab(url);
    };
    screens.onlineMedia = [](QObject *, const QString &url) {
        platform::AppNavigator &navigator = platform::AppNavigator::instance();
        // Replaces the quick screen in one step instead of popping and pushing. replace is given a
        // page, not a route name, so the name is first looked up with route().
        navigator.replace(navigator.route(platform::Routes::mediaViewer), {{QStringLiteral("onlineUrl"), url}});
    };
    screens.quickDownload = [](QObject *, const QString &url) {
        platform::AppNavigator::instance().pop();
        quickdl::openQuickDownload(url);
    };
    screens.searchUrl = [](const QString &query) { return settings::BrowserPrefs::instance().buildSearchUrl(query); };
    screens.addShortcut = [&shortcuts](const QString &label, const QString &url) {
        // The shortcut service's own answer is returned, so the quick screen can tell how the
        // adding went.
        return shortcuts.addShortcut(label, url);
    };
    return screens;
}

// The audio engine as the launcher links reach it.
desktop::WidgetRouterService::Audio routerAudio()
{
    desktop::WidgetRouterService::Audio engine;
    // Kept as a question of its own for the caller to ask first: the entries below go straight to
    // instance() and do not check for themselves.
    engine.exists = [] { return audio::AudioManager::exists(); };
    engine.isPlaying = [] { return audio::AudioManager::instance().playing(); };
    engine.play = [] { return audio::AudioManager::instance().play(); };
    engine.pause = [] { audio::AudioManager::instance().pause(); };
    // Skipping goes through the manager's runner, while play and pause are called on the manager
    // itself.
    engine.skipToNext = [] { return audio::AudioManager::instance().runner().skipToNext(); };
    engine.skipToPrevious = [] { return audio::AudioManager::instance().runner().skipToPrevious(); };
    // With no current file this gives an empty string, so the caller needs no optional and tests
    // for emptiness.
    engine.currentFilePath = [] { return audio::AudioManager::instance().playQueue().currentFile().value_or(QString()); };
    return engine;
}

} // namespace

desktop::InstallServices desktopServices(downloadsui::DownloadsRouter &router, std::function<bool()> navigatorReady,
                                         std::function<void(std::function<void()>)> afterFrame, desktop::PageSaver &pageSaver,
                                         webview::FocusedEditing &editing)
{
    desktop::InstallServices d;
    // The shortcut commands here and the launcher links below get the same router, readiness check
    // and frame callback, so both wait for the navigator by the same means.
    d.routes = commandRoutes(router, navigatorReady, afterFrame);
    d.pageCommands = pageCommandServices(pageSaver, editing);
    d.routerScreens = routerScreens(router, navigatorReady, afterFrame);
    d.routerAudio = routerAudio();
    return d;
}

desktop::WidgetScreenServices quickScreenServices(navigation::ShortcutService &shortcuts) { return widgetScreenServices(shortcuts); }

home::HomeScreens homeScreens(downloadsui::DownloadsRouter &router, downloads::VideoSiteDownloads *videoSite)
{
    // A video-site link opened from the home page downloads on the device into the queue; other
    // links go to the quick downloader.
    auto quickDownload = [videoSite](const QString &url) {
        // videoSite may be null, and it is tested before it is used. Then even a link that
        // handles() would accept goes to the quick downloader. When it is set, a link it handles
        // is started there and does not reach the quick downloader.
        if (videoSite && downloads::VideoSiteDownloads::handles(url))
            videoSite->start(url);
        else
            quickdl::openQuickDownload(url);
    };
    // mainNavNeighbours takes this quickDownload as its openMediaSaver, so the choice made above
    // holds there too. The launcher links and page commands do not pass through it; they open the
    // quick downloader directly.
    return {.quickDownload = std::move(quickDownload),
            .linkStorage = [&router] { router.openLinkStorage(); },
            .audioLibrary = [] { library::openAudioLibrary(false); }};
}

storage::LockedFolderNeighbours lockedFolderNeighbours(storage::KeptPrivateTabs &tabs)
{
    // Addresses opened from the locked folder go to a new private tab, not to an ordinary one. The
    // kept tabs are passed on as they are and belong to the caller.
    return {.privateTabs = tabs, .openPrivateTab = [](const QString &url) { navigation::BrowserSession::instance().openInNewPrivateTab(url); }};
}

settingsui::ScreenNeighbours settingsScreens(browser::BrowsingLibrary &library, webview::BrowserSettingsService &browserSettings,
                                             platform::PinGate &pinGate)
{
    // The local authentication is read from the current lock services at each call, not when the
    // table is made. The pin gate's lambda spells out its return type because a deduced one would
    // drop the reference and try to return a copy of the gate.
    return {.library = library,
            .requestDefaultBrowser = [] { return shell::requestDefaultBrowser(); },
            .localAuth = [] { return shell::AppLockServices::current().localAuth; },
            .pinGate = [&pinGate]() -> platform::PinGate & { return pinGate; },
            .browserSettings = browserSettings};
}

browser::PageNeighbours pageNeighbours(browser::LockedPrivateTabs &privateTabs, downloadsui::OnlineVideoPlaylistService &playlists,
                                       platform::Launcher &launcher, platform::Clipboard &clipboard, platform::SecureStore &secrets,
                                       filtering::AdFilterService &adFilters, filtering::AdRequestFilter &adRequests,
                                       desktop::DesktopPageCommands &commands)
{
    // started and disposed are a pair sent to the same commands object, which is how it learns
    // which pages exist. It is captured by reference, so it must still be alive when the last page
    // is disposed.
    return {.started = [&commands](browser::PlatformBrowserPageState *page) { commands.pageStarted(page); },
            .disposed = [&commands](browser::PlatformBrowserPageState *page) { commands.pageDisposed(page); },
            .openExtensionInline = &browser::PlatformBrowserPageState::showInRuntime,
            .videoPlaylists = downloadsui::pageVideoPlaylists(playlists),
            .privateTabs = privateTabs,
            .launcher = launcher,
            .clipboard = clipboard,
            .secrets = secrets,
            .adFilters = adFilters,
            .adRequests = adRequests};
}

std::unique_ptr<audio::IPlaylistService> videoSitePlaylists(downloads::YoutubeDownloadService &videoSite)
{
    // Fits the downloads service to the playlist interface that the audio side knows, so that the
    // audio code needs no knowledge of the downloads. The class is local, and callers see it only
    // through that interface.
    class VideoSitePlaylists : public audio::IPlaylistService {
    public:
        explicit VideoSitePlaylists(downloads::YoutubeDownloadService &service)
            : m_service(service)
        {
        }
        QCoro::Task<std::optional<QVariantMap>> previewYouTubePlaylist(QString link) override
        {
            QCoro::Task<std::optional<QVariantMap>> preview = m_service.previewYouTubePlaylist(link);
            co_return co_await std::move(preview);
        }
        QCoro::Task<QList<QVariantMap>> resolveYouTubePlaylist(QString link) override
        {
            // The service lists the playlist as plain variants, while the interface promises maps,
            // so the result is converted item by item after the wait.
            QCoro::Task<QVariantList> listing = m_service.resolveYouTubePlaylist(link);
            const QVariantList items = co_await std::move(listing);
            QList<QVariantMap> maps;
            maps.reserve(items.size());
            // Order and length are kept. toMap gives an empty map for an item that is not a map,
            // so three items with a bad second one become three maps, the second empty, and the
            // reader has to allow for that.
            for (const QVariant &item : items)
                maps.append(item.toMap());
            co_return maps;
        }

    private:
        // A reference, not a share in ownership: the downloads service must outlive the object
        // returned below, which the caller owns, and any listing still under way.
        downloads::YoutubeDownloadService &m_service;
    };
    return std::make_unique<VideoSitePlaylists>(videoSite);
}

library::LibraryViews libraryViews(audio::AudioUrlService &links, audio::AudioLyricsService &lyrics,
                                   audio::AudioArtworkService &catalogue, navigation::FaviconCacheService &icons,
                                   library::RecommendationFeed &recommendations, audio::AudioMetadataService &tags)
{
    // The address arrives by value and is moved on, so the icon lookup gets a string of its own.
    // The music and links entries are both made from the one URL service, so they work on the same
    // object.
    return {.siteIcon = [&icons](QString url) { return icons.bytesFor(std::move(url)); },
            .music = library::musicOf(links),
            .lyrics = library::lyricsOf(lyrics),
            .artwork = library::artworkOf(catalogue),
            .links = library::linksOf(links),
            .recommendations = recommendations,
            .tags = tags};
}

} // namespace corvane::app
