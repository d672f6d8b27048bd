#include "settings/install.h"

#include "settings/neighbours.h"
#include "settings/settingskit.h"

namespace corvane::settings {

void install(const InstallServices &services)
{
    SettingsNeighbours::install(services.neighbours);
    SettingsKit::setLibrary(services.library);
    SettingsKit::loadBrandFont();
}

} // namespace corvane::settings
