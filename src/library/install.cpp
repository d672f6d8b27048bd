#include "library/install.h"

#include "shell/appnavigator.h"

namespace corvane::library {

void install() { shell::AppNavigator::instance().registerRoute(kAudioPlayerRoute, audioPlayerScreenPage()); }

} // namespace corvane::library
