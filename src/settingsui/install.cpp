#include "settingsui/install.h"

#include "settings/neighbours.h"
#include "settingsui/settingskit.h"
#include "shell/startupsteps.h"

namespace corvane::settingsui {

using settings::SettingsNeighbours;

void install(const InstallServices &services)
{
    SettingsNeighbours::install(shell::settingsNeighbours());
    SettingsKit::setLibrary(services.library);
    SettingsKit::loadBrandFont();
}

} // namespace corvane::settingsui
