#include "settingsui/install.h"

#include "settings/neighbours.h"
#include "settingsui/settingskit.h"

namespace corvane::settingsui {

using settings::SettingsNeighbours;

void install(const InstallServices &services)
{
    SettingsNeighbours::install(services.neighbours);
    SettingsKit::setLibrary(services.library);
    SettingsKit::loadBrandFont();
}

} // namespace corvane::settingsui
