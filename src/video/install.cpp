/*
 * Registers the three pages with the navigator and the hosts of the lyrics and subtitle services,
 * so it has to run before those routes are opened.
 */
#include "video/install.h"

#include "platform/appnavigator.h"
#include "video/lrclyricsservice.h"
#include "video/subtitleservice.h"

namespace corvane::video {

void install()
{
    platform::AppNavigator::instance().registerRoute(platform::Routes::mediaViewer, mediaPreviewScreenPage());
    platform::AppNavigator::instance().registerRoute(subtitleHubRoute(), subtitleHubPage());
    platform::AppNavigator::instance().registerRoute(onlineVideoRoute(), onlineVideoPage());
    LrcLyricsService::registerHost();
    SubtitleService::registerHost();
}

} // namespace corvane::video
