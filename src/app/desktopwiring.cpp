#include "app/desktopwiring.h"

#include "app/neighbours.h"

#include "desktop/install.h"
#include "desktop/notificationservice.h"
#include "desktop/pagesaver.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadsrouter.h"
#include "host/hostwindow.h"
#include "storage/storageservice.h"
#include "platform/install.h"
#include "platform/paths.h"
#include "platform/appnavigator.h"
#include "platform/messagebarhost.h"
#include "shell/shellslots.h"
#include "uikit/qmltables.h"

#include <QCoreApplication>

namespace corvane {

void installDesktop(host::HostWindow &window, downloads::CentralDownloadManager &queue, downloadsui::DownloadsRouter &router,
                    storage::StorageService &storage, desktop::DesktopCommands &commands, shell::ShellSlots &shellSlots,
                    navigation::ShortcutService &shortcuts, webview::FocusedEditing &editing)
{
    // Every browser page registers at its start; a shortcut no page takes opens the screen it
    // names once the root element is up.
    auto rootUp = std::make_shared<bool>(false);
    QObject::connect(&window, &host::HostWindow::rootDrawn, &window, [rootUp] { *rootUp = true; });
    const auto navigatorReady = [rootUp] { return *rootUp; };
    const auto afterFrame = [&window](std::function<void()> callback) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [connection, callback] {
            QObject::disconnect(*connection);
            callback();
        });
        window.update();
    };
    desktop::InstallServices d = app::desktopServices(router, navigatorReady, afterFrame, commands.pageSaver, editing);
    // Where tapped notices and notification items lead. A quick-download link opens the
    // quick-download screen, with no screen to wait for.
    platform::AppNavigator::instance().registerRoute(platform::Routes::notifications, desktop::notificationsScreenView());
    desktop::NotificationService::Screens screens;
    screens.navigatorReady = [rootUp, &router] { return *rootUp && router.navigatorReady(); };
    screens.afterFrame = afterFrame;
    screens.downloads = [&router](std::function<void()> onClosed) {
        return router.openDownloadsScreen(std::move(onClosed));
    };
    screens.notifications = [](std::function<void()> onClosed) {
        return platform::AppNavigator::instance().pushRoute(desktop::notificationsRoute, {}, std::move(onClosed));
    };
    screens.quickDownloader = [&router](const QString &url, std::function<void()>) {
        router.openQuickDownload(url);
        return false;
    };
    desktop::NotificationService::instance().setScreens(std::move(screens));
    // The page save: the saved files take the engine's file; its notices are message bars.
    commands.pageSaver.setServices({
        .saveFile = [&storage](QString path, QString name) { return storage.saveFile(path, name); },
        .notify =
            [](const QString &text, const QString &actionLabel, bool isError, std::function<void()> onAction) {
                platform::MessageBarHost &bars = platform::MessageBarHost::instance();
                const int id = bars.show(text, 4000, actionLabel, isError ? platform::MessageBarHost::Tone::Error : platform::MessageBarHost::Tone::Plain);
                if (!onAction)
                    return;
                auto connection = std::make_shared<QMetaObject::Connection>();
                *connection = QObject::connect(&bars, &platform::MessageBarHost::closed, &bars,
                                               [id, connection, onAction](int closedId, platform::MessageBarHost::CloseReason reason) {
                                                   if (closedId != id)
                                                       return;
                                                   QObject::disconnect(*connection);
                                                   if (reason == platform::MessageBarHost::CloseReason::Action)
                                                       onAction();
                                               });
            },
        .openDownloads = [&router] { emit router.downloadsScreenRequested(); },
        .tempRoot = [] { return platform::Paths::instance().tempRoot(); },
    });
    desktop::install(std::move(d), commands);
    // The launcher links' quick screens open through the window's engine, and its key layer runs
    // the user's bindings through the program's commands and shows its sheets.
    uikit::attachTable(window.engine(), app::quickScreenServices(shortcuts));
    uikit::attachTable(window.engine(), desktop::keyLayerViews(commands));
    // The menu's and the keys' quit: downloads cancelled and audio stopped, then the program ends.
    QObject::connect(&commands.commands, &desktop::DesktopPageCommands::quitRequested, qApp, [&queue] {
        app::quitFully(queue, [](int code) { QCoreApplication::exit(code); });
    });
    shellSlots.setShortcutHost(desktop::shortcutHostView());
}

void attachDesktopLayers(QQmlEngine &engine, platform::Installed &layers) { uikit::attachTable(engine, layers.desktop()); }

} // namespace corvane
