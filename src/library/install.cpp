#include "library/install.h"

#include "shell/appnavigator.h"

namespace corvane::library {

Installed::~Installed() { LibraryService::setInstance(nullptr); }

std::unique_ptr<Installed> install(platform::PrefsStore &prefs)
{
    auto installed = std::make_unique<Installed>(prefs);
    LibraryService::setInstance(&installed->library);
    shell::AppNavigator::instance().registerRoute(shell::Routes::audioPlayer, audioPlayerScreenPage());
    return installed;
}

} // namespace corvane::library
