#include "desktop/install.h"

namespace corvane::desktop {

void install(InstallServices services)
{
    MacOsAppMenuBridge::instance().setRoutes(std::move(services.routes));
    DesktopPageCommands::instance().setServices(std::move(services.pageCommands));
    DesktopPageCommands::installPageRegistration();
    WidgetRouterService::instance().setServices(std::move(services.routerAudio), std::move(services.routerScreens));
    setWidgetScreenServices(std::move(services.widgetScreens));
}

} // namespace corvane::desktop
