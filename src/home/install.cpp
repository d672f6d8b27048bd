#include "home/install.h"

#include "home/backgroundmedialayerstate.h"
#include "home/bgtheme.h"
#include "platform/mediaplayer.h"
#include "platform/videoplayer.h"
#include "uikit/qmltables.h"

namespace corvane::home {

void install() { BgHosts::registerDefaults(); }

void attachViews(QQmlEngine &engine, HomeScreens screens) { uikit::attachTable(engine, std::move(screens)); }

void attachBackgroundVideo(QQmlEngine &engine, BackgroundVideo video) { uikit::attachTable(engine, std::move(video)); }

BackgroundVideo backgroundVideoOnBackends()
{
    // Null while no back-end is registered or it cannot start: the layer keeps its poster.
    return {.makePlayer = [](const platform::MediaSource &source) { return platform::VideoBackends::create(source); }};
}

} // namespace corvane::home
