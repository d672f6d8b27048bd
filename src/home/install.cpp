#include "home/install.h"

#include "home/backgroundmedialayerstate.h"
#include "home/bgtheme.h"
#include "platform/mediaplayer.h"
#include "platform/videoplayer.h"
#include "uikit/qmltables.h"

namespace corvane::home {

void install()
{
    BgHosts::registerDefaults();
    installBackgroundVideo();
}

void attachViews(QQmlEngine &engine, HomeScreens screens) { uikit::attachTable(engine, std::move(screens)); }

void installBackgroundVideo()
{
    BackgroundMediaLayerState::setPlayerFactory([](const platform::MediaSource &source) {
        // Null while no back-end is registered or it cannot start: the layer keeps its poster.
        return platform::VideoBackends::create(source);
    });
}

} // namespace corvane::home
