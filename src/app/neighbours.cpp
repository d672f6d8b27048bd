// The tables of what each screen calls in the others, made in one place: the settings screens', the
// browser chrome's, the start screen's, the home page's and the desktop commands'.
#include "app/neighbours.h"

#include "assistant/install.h"
#include "audio/audiomanager.h"
#include "browser/platformbrowserpagestate.h"
#include "chrome/chromeflags.h"
#include "desktop/desktoppagecommands.h"
#include "desktop/notificationservice.h"
#include "desktop/pagesaver.h"
#include "desktop/sharehelper.h"
#include "desktop/translatesheetstate.h"
#include "desktop/windowswindowchrome.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/videositedownloads.h"
#include "downloadsui/downloadsrouter.h"
#include "home/tasks.h"
#include "library/install.h"
#include "navigation/browsersession.h"
#include "navigation/customenginestore.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/shortcutservice.h"
#include "platform/clockwait.h"
#include "platform/launcher.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloaderservice.h"
#include "settings/browserprefs.h"
#include "platform/appnavigator.h"
#include "shell/logging.h"
#include "video/videoplaybacksettings.h"

#include <QPointer>
#include <QCoreApplication>
#include <QTimer>

namespace corvane::app {

namespace {

// The settings screens' view of NotificationService's master switch; the desktop grants.
class NotificationSwitchAdapter : public settings::NotificationSwitch {
public:
    NotificationSwitchAdapter()
    {
        connect(&service(), &desktop::NotificationService::enabledChanged, this, &NotificationSwitch::enabledChanged);
    }
    bool enabled() const override { return service().enabled(); }
    void loadEnabledFromPrefs() override { service().loadEnabledFromPrefs(); }
    bool isOsPermissionGranted() override { return service().isOsPermissionGranted(); }
    void setEnabled(bool enabled) override { service().setEnabled(enabled); }
    Permission permissionStatus() override { return Permission::Granted; }
    Permission requestPermission() override { return Permission::Granted; }
    // The desktop keeps no page per app: its own notification settings, where it has them.
    bool openAppSettings() override { return platform::Launcher::instance().openNotificationSettings(); }

private:
    static desktop::NotificationService &service() { return desktop::NotificationService::instance(); }
};

// The video options page's view of VideoPlaybackSettings' preferred quality.
class VideoQualityAdapter : public settings::VideoQualitySetting {
public:
    VideoQualityAdapter()
    {
        connect(&video::VideoPlaybackSettings::instance(), &video::VideoPlaybackSettings::preferredQualityChanged, this,
                &VideoQualitySetting::changed);
    }
    QString preferredQuality() const override { return video::VideoPlaybackSettings::instance().preferredQuality(); }
    void setPreferredQuality(const QString &quality) override
    {
        home::detach(video::VideoPlaybackSettings::instance().setPreferredQuality(quality), "storing the video quality");
    }
};

// The settings screens' share actions: link cleaning's switch and texts, through ShareHelper.
class ShareHelperActions : public settings::ShareActions {
public:
    bool isCleanLinksEnabled() override { return desktop::ShareHelper::instance().isCleanLinksEnabled(); }
    void setCleanLinksEnabled(bool enabled) override { desktop::ShareHelper::instance().setCleanLinksEnabled(enabled); }
    QCoro::Task<> shareText(QString text, QString subject, QRectF anchor) override
    {
        co_await desktop::ShareHelper::instance().shareText(text, subject, anchor);
    }
};

// The settings' ways into the browser window's pages: the extensions page (answering an address to
// open, or nothing), the keyboard shortcuts page, the help centre and the toolbar customiser. The
// other subsystems' screens are served in front of these by their own install functions (saved
// links, personal data, assistant); one that reaches here was left out of the composition root.
class BrowserWindowScreens : public settings::NeighbourScreens {
public:
    QCoro::Task<QVariant> open(Screen screen) override
    {
        switch (screen) {
        case Screen::KeyboardShortcuts:
            platform::AppNavigator::instance().push(desktop::keyboardShortcutsPageView());
            co_return QVariant();
        case Screen::Extensions: {
            // The extensions page as a page of its own; what it closes with goes back to the hub.
            platform::Completion<QVariant> closed;
            const bool shown = platform::AppNavigator::instance().pushForResult(
                QUrl(QStringLiteral("qrc:/Corvane/Chrome/qml/ExtensionsPage.qml")), {{QStringLiteral("closesItself"), true}},
                [closed](const QVariant &result) mutable { closed.complete(result); });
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
        default:
            qCWarning(lcShell) << "no subsystem serves the settings screen" << int(screen);
            co_return QVariant();
        }
    }
};

} // namespace

settings::SettingsNeighbours settingsNeighbours()
{
    static NotificationSwitchAdapter notifications;
    static VideoQualityAdapter videoQuality;
    static ShareHelperActions share;
    static BrowserWindowScreens screens;
    // The assistant's switch is its own service's (its install function sets it), as are the data
    // service and its PIN check (the accounts' install).
    return {.customEngines = &navigation::CustomEngineStore::instance(),
            .notifications = &notifications,
            .quickDownloader = &quickdl::settingsSwitches(),
            .videoQuality = &videoQuality,
            .share = &share,
            .screens = &screens};
}

chrome::ChromeNeighbours chromeNeighbours()
{
    chrome::ChromeNeighbours n;
    n.showTabsOverview = [](browser::PlatformBrowserPageState *p) { p->showTabsOverview(); };
    // The start screen's sheets, over the browser page.
    n.showHistory = [](browser::PlatformBrowserPageState *) {
        if (navigation::MainNavControllerState *nav = navigation::MainNavControllerState::active())
            nav->showHistorySheet();
    };
    n.showBookmarks = [](browser::PlatformBrowserPageState *) {
        if (navigation::MainNavControllerState *nav = navigation::MainNavControllerState::active())
            nav->showBookmarksSheet();
    };
    n.translatePage = [](browser::PlatformBrowserPageState *p) { desktop::TranslateSheetHost::translatePage(p); };
    n.saveCurrentPage = [](browser::PlatformBrowserPageState *p) { desktop::PageSaver::saveCurrentPage(p); };
    n.voiceSearch = &assistant::listenForSearch;
    n.shareLink = [](const QString &url) {
        home::detach([](QString url) -> QCoro::Task<> {
            co_await desktop::ShareHelper::instance().shareLink(url, QString(), QRectF());
        }(url), "sharing a link");
    };
    // The media button's switch is the quick downloader's floating button.
    // The application menu's items take the road of every desktop command.
    n.runCommand = [](browser::PlatformBrowserPageState *p, const QString &command) {
        home::detach([](QPointer<browser::PlatformBrowserPageState> p, QString command) -> QCoro::Task<> {
            if (p)
                co_await desktop::DesktopPageCommands::instance().run(p.data(), command);
        }(p, command), "a menu command");
    };
    n.mediaButtonEnabled = [] { return quickdl::settingsSwitches().floatingButton(); };
    n.setMediaButtonEnabled = [](bool on) { quickdl::settingsSwitches().setFloatingButtonEnabled(on); };
    return n;
}

void quitFully(downloads::CentralDownloadManager &queue, std::function<void(int code)> exit)
{
    // Each step fails on its own; the quit goes on.
    try {
        if (audio::AudioManager::exists())
            home::detach(audio::AudioManager::instance().stop(), "stopping audio before quitting");
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "audio not stopped before quitting:" << e.what();
    }
    try {
        for (const downloads::DownloadTask &task : queue.tasks()) {
            using downloads::DownloadStatus;
            if (task.status == DownloadStatus::Complete || task.status == DownloadStatus::Failed
                || task.status == DownloadStatus::Cancelled)
                continue;
            try {
                queue.cancelTask(task.id);
            } catch (const std::exception &e) {
                qCWarning(lcShell) << "a download was not cancelled before quitting:" << e.what();
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "downloads not cancelled before quitting:" << e.what();
    }
    QTimer::singleShot(250, qApp, [exit = std::move(exit)] { exit(0); });
}

navigation::MainNavNeighbours mainNavNeighbours(browser::BrowsingLibrary *library, const home::HomeScreens &home)
{
    navigation::MainNavNeighbours n;
    // The offered links and the memory of copied links are the quick downloader's; the media saver
    // and the audio library open what the home page opens.
    quickdl::serveMainNavigation(n);
    n.library = library;
    n.openMediaSaver = home.quickDownload;
    n.openAudioLibrary = home.audioLibrary;
    n.privateTabActive = [] { return chrome::ChromeFlags::instance().privateTabActive(); };
    n.listen = &assistant::listenForSearch;
    n.isDefaultBrowser = [] { return desktop::DefaultBrowserService::instance().isDefault(); };
    n.requestDefaultBrowser = [] { return desktop::DefaultBrowserService::instance().requestDefault(); };
    n.shareText = [](const QString &text, const QString &subject) {
        home::detach([](QString text, QString subject) -> QCoro::Task<> {
            co_await desktop::ShareHelper::instance().shareText(text, subject, QRectF());
        }(text, subject), "sharing tabs");
    };
    n.exitApp = [] { quitFully(downloads::CentralDownloadManager::instance(), [](int code) { QCoreApplication::exit(code); }); };
    return n;
}


desktop::InstallServices desktopServices(std::function<bool()> navigatorReady, std::function<void(std::function<void()>)> afterFrame)
{
    const chrome::ChromeNeighbours chrome = chromeNeighbours();
    auto push = [](const QString &page) { return [page] { platform::AppNavigator::instance().push(QUrl(page)); }; };
    const auto openAudioLibrary = [] { library::openAudioLibrary(false); };
    const auto openQuickDownload = [](const QString &url) { quickdl::openQuickDownload(url); };
    const auto openDownloads = [] { emit downloadsui::DownloadsRouter::instance().downloadsScreenRequested(); };
    desktop::InstallServices d;
    d.routes.navigatorReady = navigatorReady;
    d.routes.afterFrame = afterFrame;
    d.routes.settings = push(QStringLiteral("qrc:/Corvane/Settings/qml/SettingsPage.qml"));
    d.routes.appHome = [] { platform::AppNavigator::instance().popToRoot(); };
    d.routes.downloads = openDownloads;
    d.routes.gallery = push(QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml"));
    d.routes.linkStorage = [] { downloadsui::DownloadsRouter::instance().openLinkStorage(); };
    d.routes.lockedFolder = push(QStringLiteral("qrc:/Corvane/Storage/qml/LockedFolderPage.qml"));
    d.routes.audioLibrary = openAudioLibrary;
    d.routes.assistant = &assistant::openChatSheet;
    d.routes.newBrowserPage = [] {
        navigation::BrowserSession::instance().openInNewTab(settings::BrowserPrefs::instance().searchEngine().homeUrl());
    };
    d.routes.newPrivateBrowserPage = [] { navigation::BrowserSession::instance().openInNewPrivateTab(QStringLiteral("about:blank")); };

    d.pageCommands.savePage = chrome.saveCurrentPage;
    d.pageCommands.showHistory = chrome.showHistory;
    d.pageCommands.showBookmarks = chrome.showBookmarks;
    // The about dialog is the settings hub's: the hub opens with it shown.
    d.pageCommands.showAbout = [](browser::PlatformBrowserPageState *) {
        platform::AppNavigator::instance().push(QUrl(QStringLiteral("qrc:/Corvane/Settings/qml/SettingsPage.qml")),
                                      {{QStringLiteral("showAbout"), true}});
    };
    d.pageCommands.showKeyboardShortcuts = [](browser::PlatformBrowserPageState *) {
        platform::AppNavigator::instance().push(desktop::keyboardShortcutsPageView());
    };
    d.pageCommands.showHelp = [](browser::PlatformBrowserPageState *) { platform::AppNavigator::instance().push(desktop::faqPageView()); };
    d.pageCommands.splitWithNextTab = [](browser::PlatformBrowserPageState *p) { p->splitWithNextTab(); };
    d.pageCommands.closeSplitView = [](browser::PlatformBrowserPageState *p) { p->closeSplitView(); };
    d.pageCommands.showTabContextMenu = [](browser::PlatformBrowserPageState *p) { emit p->tabContextMenuRequested(p->currentIndex()); };
    // Quitting is DesktopPageCommands::quitRequested, which the start-up connects to the full quit.
    d.pageCommands.quickDownloader = openQuickDownload;
    d.pageCommands.editFocused = &desktop::DesktopPageCommands::sendToFocusObject;

    d.routerScreens.navigatorReady = navigatorReady;
    d.routerScreens.afterFrame = afterFrame;
    d.routerScreens.mainNavigationAlone = [] { platform::AppNavigator::instance().popToRoot(); };
    d.routerScreens.audioLibrary = openAudioLibrary;
    d.routerScreens.extensionLibrary = push(QStringLiteral("qrc:/Corvane/Extensions/qml/ExtensionLibraryPage.qml"));
    d.routerScreens.quickDownload = openQuickDownload;
    d.routerScreens.hideQuickDownloaderWithDismissal = [] {
        if (quickdl::QuickDownloaderService *service = quickdl::QuickDownloaderService::current())
            service->hideDownloader(true);
    };
    d.routerScreens.enableFloatingButton = [] {
        if (quickdl::QuickDownloaderService *service = quickdl::QuickDownloaderService::current())
            service->enableFloatingButton();
    };
    d.routerScreens.browser = [](const QString &url, bool isPrivate) {
        if (isPrivate)
            navigation::BrowserSession::instance().openInNewPrivateTab(url);
        else
            navigation::BrowserSession::instance().openInNewTab(url);
    };
    d.routerScreens.searchHomeUrl = [] { return settings::BrowserPrefs::instance().searchEngine().homeUrl(); };
    d.routerScreens.downloads = openDownloads;
    d.routerScreens.onlineMedia = [](const QString &url) {
        platform::AppNavigator::instance().pushRoute(platform::Routes::mediaViewer, {{QStringLiteral("onlineUrl"), url}});
    };
    d.routerScreens.audioPlayer = [](const QString &path) {
        platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, {{QStringLiteral("file"), path}, {QStringLiteral("initialIndex"), 0}});
    };
    d.routerScreens.searchEntry = [](desktop::WidgetEntryMode mode) {
        platform::AppNavigator::instance().push(
            desktop::widgetSearchEntryView(),
            {{QStringLiteral("mode"), mode == desktop::WidgetEntryMode::PlayUrl ? QStringLiteral("playUrl") : QStringLiteral("search")}});
    };
    d.routerScreens.urlActions = [](desktop::WidgetUrlActionMode mode) {
        const QString name = mode == desktop::WidgetUrlActionMode::Play ? QStringLiteral("play")
            : mode == desktop::WidgetUrlActionMode::Download            ? QStringLiteral("download")
                                                                        : QStringLiteral("browser");
        platform::AppNavigator::instance().push(desktop::widgetUrlActionsView(), {{QStringLiteral("mode"), name}});
    };
    // The quick screens give way to what they open: going back returns below them.
    d.widgetScreens.browser = [](QObject *, const QString &url) {
        platform::AppNavigator::instance().pop();
        navigation::BrowserSession::instance().openInNewTab(url);
    };
    d.widgetScreens.onlineMedia = [](QObject *, const QString &url) {
        platform::AppNavigator &navigator = platform::AppNavigator::instance();
        navigator.replace(navigator.route(platform::Routes::mediaViewer), {{QStringLiteral("onlineUrl"), url}});
    };
    d.widgetScreens.quickDownload = [](QObject *, const QString &url) {
        platform::AppNavigator::instance().pop();
        quickdl::openQuickDownload(url);
    };
    d.widgetScreens.searchUrl = [](const QString &query) { return settings::BrowserPrefs::instance().buildSearchUrl(query); };
    d.widgetScreens.addShortcut = [](const QString &label, const QString &url) {
        return navigation::ShortcutService::instance().addShortcut(label, url);
    };
    d.routerAudio.exists = [] { return audio::AudioManager::exists(); };
    d.routerAudio.isPlaying = [] { return audio::AudioManager::instance().playing(); };
    d.routerAudio.play = [] { return audio::AudioManager::instance().play(); };
    d.routerAudio.pause = [] { audio::AudioManager::instance().pause(); };
    d.routerAudio.skipToNext = [] { return audio::AudioManager::instance().skipToNext(); };
    d.routerAudio.skipToPrevious = [] { return audio::AudioManager::instance().skipToPrevious(); };
    d.routerAudio.currentFilePath = [] { return audio::AudioManager::instance().currentFile().value_or(QString()); };
    return d;
}

home::HomeScreens homeScreens(downloads::VideoSiteDownloads *videoSite)
{
    home::HomeScreens screens;
    // A video-site link opened from the home page downloads on the device into the queue; other
    // links go to the quick downloader.
    screens.quickDownload = [videoSite](const QString &url) {
        if (videoSite && downloads::VideoSiteDownloads::handles(url))
            videoSite->start(url);
        else
            quickdl::openQuickDownload(url);
    };
    screens.linkStorage = [] { downloadsui::DownloadsRouter::instance().openLinkStorage(); };
    screens.audioLibrary = [] { library::openAudioLibrary(false); };
    return screens;
}

} // namespace corvane::app
