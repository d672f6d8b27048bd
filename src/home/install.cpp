#include "home/install.h"

#include "home/backgroundmedialayerstate.h"
#include "home/bgtheme.h"
#include "platform/mediaplayer.h"

namespace corvane::home {

void install(InstallServices services)
{
    BgHosts::registerDefaults();
    HomePageState::setScreens(std::move(services.screens));
    // The background video needs a video back-end; until the build has one, a video background
    // shows its poster.
}

} // namespace corvane::home
