#include "video/install.h"

#include "shell/appnavigator.h"
#include "video/lrclyricsservice.h"
#include "video/onlinevideopagestate.h"
#include "video/subtitleservice.h"

namespace corvane::video {

void install(std::function<void(const QString &)> openInBrowser, std::function<void(const QString &)> openQuickDownload)
{
    shell::AppNavigator::instance().registerRoute(shell::Routes::mediaViewer, mediaPreviewScreenPage());
    shell::AppNavigator::instance().registerRoute(subtitleHubRoute(), subtitleHubPage());
    shell::AppNavigator::instance().registerRoute(onlineVideoRoute(), onlineVideoPage());
    OnlineVideoPageState::setDefaultOpeners(std::move(openInBrowser), std::move(openQuickDownload));
    LrcLyricsService::registerHost();
    SubtitleService::registerHost();
}

} // namespace corvane::video
