/*
 * Hands each group of services to the object that uses it, then registers the page addresses of
 * the reader, developer tools and help routes.
 */
#include "desktop/install.h"

namespace corvane::desktop {

void install(InstallServices services, DesktopCommands &commands)
{
    // services is taken by value, so its parts can be moved on.
    commands.screens.setRoutes(std::move(services.routes));
    commands.commands.setServices(std::move(services.pageCommands));
    WidgetRouterService::instance().setServices(std::move(services.routerAudio), std::move(services.routerScreens));
    auto &navigator = platform::AppNavigator::instance();
    navigator.registerRoute(platform::Routes::readerMode, QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/ReaderModePage.qml")));
    navigator.registerRoute(platform::Routes::devTools, QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/DevToolsPage.qml")));
    navigator.registerRoute(platform::Routes::help, faqPageView());
}

} // namespace corvane::desktop
