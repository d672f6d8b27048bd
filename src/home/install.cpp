#include "home/install.h"

#include "home/backgroundmedialayerstate.h"
#include "home/bgtheme.h"
#include "platform/mediaplayer.h"
#include "platform/videoplayer.h"

namespace corvane::home {

void install(InstallServices services)
{
    BgHosts::registerDefaults();
    HomePageState::setScreens(std::move(services.screens));
    installBackgroundVideo();
}

void installBackgroundVideo()
{
    BackgroundMediaLayerState::setPlayerFactory([](const platform::MediaSource &source) {
        // Null while no back-end is registered or it cannot start: the layer keeps its poster.
        return platform::VideoBackends::create(source);
    });
}

} // namespace corvane::home
