/*
 * Connects the home views to what they need from outside; attach both tables before the engine
 * makes the views.
 */
#include "home/install.h"

#include "home/backgroundmedialayerstate.h"
#include "home/bgtheme.h"
#include "platform/videoplayer.h"
#include "uikit/qmltables.h"

namespace corvane::home {

void install() { BgHosts::registerDefaults(); }

void attachViews(QQmlEngine &engine, HomeScreens screens) { uikit::attachTable(engine, std::move(screens)); }

void attachBackgroundVideo(QQmlEngine &engine, BackgroundVideo video) { uikit::attachTable(engine, std::move(video)); }

// The lambda keeps a reference to players, so that object must outlive each copy of the returned
// table.
BackgroundVideo backgroundVideoOn(const platform::PlayerBackends &players)
{
    // Null when the player cannot start: the layer keeps its poster.
    return {.makePlayer = [&players](const platform::MediaSource &source) { return players.video(source); }};
}

} // namespace corvane::home
