#pragma once

namespace corvane::browser {
class BrowsingLibrary;
}

namespace corvane::settingsui {

struct InstallServices {
    // The library the hub and the safety centre clear.
    browser::BrowsingLibrary *library = nullptr;
};

// The settings screens in the running program: their routes and the browsing library. What they
// use of other subsystems is the table the composition root installs (settings::SettingsNeighbours)
// once every subsystem in it is made.
void install(const InstallServices &services);

} // namespace corvane::settingsui
