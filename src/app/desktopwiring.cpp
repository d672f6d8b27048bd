#include "app/desktopwiring.h"

#include "assistant/install.h"
#include "audio/audiomanager.h"
#include "desktop/desktoppagecommands.h"
#include "desktop/install.h"
#include "desktop/notificationservice.h"
#include "desktop/pagesaver.h"
#include "downloadsui/downloadsrouter.h"
#include "host/hostwindow.h"
#include "navigation/browsersession.h"
#include "navigation/shortcutservice.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloaderservice.h"
#include "settings/browserprefs.h"
#include "storage/storageservice.h"
#include "platform/paths.h"
#include "shell/appnavigator.h"
#include "shell/messagebarhost.h"
#include "shell/shellslots.h"
#include "app/startupsteps.h"

#include <QCoreApplication>

namespace corvane {

void installDesktop(host::HostWindow &window)
{
    // Every browser page registers at its start; a shortcut no page takes opens the screen it
    // names once the root element is up. Screens not built yet stand in.
    desktop::InstallServices d = app::desktopNeighbourStandIns();
    auto push = [](const QString &page) { return [page] { shell::AppNavigator::instance().push(QUrl(page)); }; };
    auto rootUp = std::make_shared<bool>(false);
    QObject::connect(&window, &host::HostWindow::rootDrawn, &window, [rootUp] { *rootUp = true; });
    d.routes.navigatorReady = [rootUp] { return *rootUp; };
    d.routes.settings = push(QStringLiteral("qrc:/Corvane/Settings/qml/SettingsPage.qml"));
    d.routes.keyboardShortcuts = push(desktop::keyboardShortcutsPageView().toString());
    d.routes.help = push(desktop::faqPageView().toString());
    d.routes.downloads = [] { emit downloadsui::DownloadsRouter::instance().downloadsScreenRequested(); };
    d.routes.gallery = push(QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml"));
    d.routes.linkStorage = [] { downloadsui::DownloadsRouter::instance().openLinkStorage(); };
    d.routes.lockedFolder = push(QStringLiteral("qrc:/Corvane/Storage/qml/LockedFolderPage.qml"));
    d.routes.newBrowserPage = [] {
        navigation::BrowserSession::instance().openInNewTab(settings::BrowserPrefs::instance().searchEngine().homeUrl());
    };
    d.routes.newPrivateBrowserPage = [] { navigation::BrowserSession::instance().openInNewPrivateTab(QStringLiteral("about:blank")); };
    d.routes.afterFrame = [&window](std::function<void()> callback) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [connection, callback] {
            QObject::disconnect(*connection);
            callback();
        });
        window.update();
    };
    d.pageCommands.showKeyboardShortcuts = [](browser::PlatformBrowserPageState *) {
        shell::AppNavigator::instance().push(desktop::keyboardShortcutsPageView());
    };
    d.pageCommands.showHelp = [](browser::PlatformBrowserPageState *) { shell::AppNavigator::instance().push(desktop::faqPageView()); };
    d.pageCommands.quitApp = [] { QCoreApplication::quit(); };
    d.routes.quickDownloader = [] { quickdl::openQuickDownload({}); };
    d.routes.assistant = &assistant::openChatSheet;
    d.pageCommands.quickDownloader = [](const QString &url) { quickdl::openQuickDownload(url); };
    d.routerScreens.quickDownload = [](const QString &url) { quickdl::openQuickDownload(url); };
    d.routerScreens.hideQuickDownloaderWithDismissal = [] {
        if (quickdl::QuickDownloaderService *service = quickdl::QuickDownloaderService::current())
            service->hideDownloader(true);
    };
    d.routerScreens.enableFloatingButton = [] {
        if (quickdl::QuickDownloaderService *service = quickdl::QuickDownloaderService::current())
            service->enableFloatingButton();
    };
    d.pageCommands.editFocused = &desktop::DesktopPageCommands::sendToFocusObject;
    d.routerScreens.navigatorReady = d.routes.navigatorReady;
    d.routerScreens.afterFrame = d.routes.afterFrame;
    d.routerScreens.browser = [](const QString &url, bool isPrivate) {
        if (isPrivate)
            navigation::BrowserSession::instance().openInNewPrivateTab(url);
        else
            navigation::BrowserSession::instance().openInNewTab(url);
    };
    d.routerScreens.searchHomeUrl = [] { return settings::BrowserPrefs::instance().searchEngine().homeUrl(); };
    d.routerScreens.downloads = d.routes.downloads;
    d.routerScreens.onlineMedia = [](const QString &url) {
        shell::AppNavigator::instance().pushRoute(shell::Routes::mediaViewer, {{QStringLiteral("onlineUrl"), url}});
    };
    d.routerScreens.audioPlayer = [](const QString &path) {
        shell::AppNavigator::instance().pushRoute(shell::Routes::audioPlayer,
                                                  {{QStringLiteral("file"), path}, {QStringLiteral("initialIndex"), 0}});
    };
    d.routerScreens.searchEntry = [](desktop::WidgetEntryMode mode) {
        shell::AppNavigator::instance().push(
            desktop::widgetSearchEntryView(),
            {{QStringLiteral("mode"), mode == desktop::WidgetEntryMode::PlayUrl ? QStringLiteral("playUrl") : QStringLiteral("search")}});
    };
    d.routerScreens.urlActions = [](desktop::WidgetUrlActionMode mode) {
        const QString name = mode == desktop::WidgetUrlActionMode::Play ? QStringLiteral("play")
            : mode == desktop::WidgetUrlActionMode::Download            ? QStringLiteral("download")
                                                                        : QStringLiteral("browser");
        shell::AppNavigator::instance().push(desktop::widgetUrlActionsView(), {{QStringLiteral("mode"), name}});
    };
    // The quick screens give way to what they open: going back returns below them.
    d.widgetScreens.browser = [](QObject *, const QString &url) {
        shell::AppNavigator::instance().pop();
        navigation::BrowserSession::instance().openInNewTab(url);
    };
    d.widgetScreens.onlineMedia = [](QObject *, const QString &url) {
        shell::AppNavigator &navigator = shell::AppNavigator::instance();
        navigator.replace(navigator.route(shell::Routes::mediaViewer), {{QStringLiteral("onlineUrl"), url}});
    };
    d.widgetScreens.quickDownload = [](QObject *, const QString &url) {
        shell::AppNavigator::instance().pop();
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
    // Where tapped notices and notification items lead. The quick-download screen is not built
    // yet: its link goes to the quick downloader's stand-in, with no screen to wait for.
    shell::AppNavigator::instance().registerRoute(desktop::notificationsRoute, desktop::notificationsScreenView());
    desktop::NotificationService::Screens screens;
    screens.navigatorReady = [rootUp] { return *rootUp && downloadsui::DownloadsRouter::instance().navigatorReady(); };
    screens.afterFrame = d.routes.afterFrame;
    screens.downloads = [](std::function<void()> onClosed) {
        return downloadsui::DownloadsRouter::instance().openDownloadsScreen(std::move(onClosed));
    };
    screens.notifications = [](std::function<void()> onClosed) {
        return shell::AppNavigator::instance().pushRoute(desktop::notificationsRoute, {}, std::move(onClosed));
    };
    screens.quickDownloader = [](const QString &url, std::function<void()>) {
        downloadsui::DownloadsRouter::instance().openQuickDownload(url);
        return false;
    };
    desktop::NotificationService::instance().setScreens(std::move(screens));
    // The page save: the saved files take the engine's file; its notices are message bars.
    desktop::PageSaver::instance().setServices({
        .saveFile = [](QString path, QString name) { return storage::StorageService::instance().saveFile(path, name); },
        .notify =
            [](const QString &text, const QString &actionLabel, bool isError, std::function<void()> onAction) {
                shell::MessageBarHost &bars = shell::MessageBarHost::instance();
                const int id = bars.show(text, 4000, actionLabel, isError ? shell::MessageBarHost::Tone::Error : shell::MessageBarHost::Tone::Plain);
                if (!onAction)
                    return;
                auto connection = std::make_shared<QMetaObject::Connection>();
                *connection = QObject::connect(&bars, &shell::MessageBarHost::closed, &bars,
                                               [id, connection, onAction](int closedId, shell::MessageBarHost::CloseReason reason) {
                                                   if (closedId != id)
                                                       return;
                                                   QObject::disconnect(*connection);
                                                   if (reason == shell::MessageBarHost::CloseReason::Action)
                                                       onAction();
                                               });
            },
        .openDownloads = [] { emit downloadsui::DownloadsRouter::instance().downloadsScreenRequested(); },
        .tempRoot = [] { return platform::Paths::instance().tempRoot(); },
    });
    desktop::install(std::move(d));
    shell::ShellSlots::instance().setShortcutHost(desktop::shortcutHostView());
}

} // namespace corvane
