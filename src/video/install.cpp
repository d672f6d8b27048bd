#include "video/install.h"

#include "platform/appnavigator.h"
#include "video/lrclyricsservice.h"
#include "video/onlinevideopagestate.h"
#include "video/subtitleservice.h"

namespace corvane::video {

void install(std::function<void(const QString &)> openInBrowser, std::function<void(const QString &)> openQuickDownload)
{
    platform::AppNavigator::instance().registerRoute(platform::Routes::mediaViewer, mediaPreviewScreenPage());
    platform::AppNavigator::instance().registerRoute(subtitleHubRoute(), subtitleHubPage());
    platform::AppNavigator::instance().registerRoute(onlineVideoRoute(), onlineVideoPage());
    OnlineVideoPageState::setDefaultOpeners(std::move(openInBrowser), std::move(openQuickDownload));
    LrcLyricsService::registerHost();
    SubtitleService::registerHost();
}

} // namespace corvane::video
