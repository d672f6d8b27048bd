#include "video/install.h"

#include "shell/appnavigator.h"
#include "video/lrclyricsservice.h"

namespace corvane::video {

void install()
{
    shell::AppNavigator::instance().registerRoute(shell::Routes::mediaViewer, mediaPreviewScreenPage());
    LrcLyricsService::registerHost();
}

} // namespace corvane::video
