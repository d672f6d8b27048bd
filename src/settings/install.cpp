#include "settings/install.h"

#include "settings/neighbours.h"
#include "settings/settingskit.h"
#include "shell/startupsteps.h"

namespace corvane::settings {

void install(const InstallServices &services)
{
    SettingsNeighbours::install(shell::settingsNeighbours());
    SettingsKit::setLibrary(services.library);
    SettingsKit::loadBrandFont();
}

} // namespace corvane::settings
