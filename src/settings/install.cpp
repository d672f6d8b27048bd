#include "settings/install.h"

#include "settings/neighbours.h"
#include "settings/settingskit.h"
#include "shell/startupsteps.h"

namespace corvane::settings {

void install(const InstallServices &services)
{
    SettingsNeighbours neighbours = shell::settingsNeighbourStandIns();
    if (services.customEngines)
        neighbours.customEngines = services.customEngines;
    SettingsNeighbours::install(neighbours);
    SettingsKit::setLibrary(services.library);
    SettingsKit::loadBrandFont();
}

} // namespace corvane::settings
