#pragma once

#include "settings/neighbours.h"

namespace corvane::browser {
class BrowsingLibrary;
}

namespace corvane::settingsui {

struct InstallServices {
    // The library the hub and the safety centre clear.
    browser::BrowsingLibrary *library = nullptr;
    // What the screens use of other subsystems (the composition root's table).
    settings::SettingsNeighbours neighbours;
};

// The settings screens in the running program: the services of other subsystems they use (the
// subsystems installed after this one add their own switches and screens), the browsing library
// and the brand icon font.
void install(const InstallServices &services);

} // namespace corvane::settingsui
