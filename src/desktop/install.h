#pragma once

#include "desktop/desktopcommands.h"
#include "desktop/widgetquickscreens.h"
#include "desktop/widgetrouterservice.h"
#include "platform/appnavigator.h"

#include <QUrl>

namespace corvane::desktop {

// The key layer the shell shows over every screen, and the shortcut editor's page.
inline QUrl shortcutHostView() { return QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/BrowserShortcuts.qml")); }
inline QUrl keyboardShortcutsPageView() { return QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/KeyboardShortcutsPage.qml")); }
// The in-app notification list, pushed under this route name.
inline constexpr QLatin1StringView notificationsRoute = platform::Routes::notifications;
inline QUrl faqPageView() { return QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/FAQPage.qml")); }
// The launcher links' quick screens (a "mode" property each).
inline QUrl widgetSearchEntryView() { return QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/WidgetSearchEntryScreen.qml")); }
inline QUrl widgetUrlActionsView() { return QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/WidgetUrlActionsScreen.qml")); }
inline QUrl notificationsScreenView() { return QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/NotificationsScreen.qml")); }

struct InstallServices {
    // How the screens that shortcut commands name are opened when no page takes the command.
    CommandScreens::Routes routes;
    // What a browser page's commands open beyond the page itself.
    DesktopPageCommands::Services pageCommands;
    // What the launcher links reach: the audio engine and the screens they open.
    WidgetRouterService::Audio routerAudio;
    WidgetRouterService::Screens routerScreens;
};

// Desktop integration's part of the composition root: the program's command road (commands, made
// once by the program before its pages, which register with it at their start) is handed the
// screens its commands open, and the shortcut commands find their screens. The channel server is
// commands.commands.handleMethodCall, which the shell's lock gate fronts. The views need
// corvane_desktopplugin, imported with Q_IMPORT_QML_PLUGIN(Corvane_DesktopPlugin).
void install(InstallServices services, DesktopCommands &commands);

} // namespace corvane::desktop
