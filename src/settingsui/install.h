#pragma once

#include "settingsui/screenneighbours.h"

namespace corvane::settingsui {

// The settings screens' routes in the running program. What they use of other subsystems is the
// table the composition root installs (settings::SettingsNeighbours) once every subsystem in it is
// made, and the hub's and the safety centre's table on the views' engine (attachViews).
void install();

} // namespace corvane::settingsui
