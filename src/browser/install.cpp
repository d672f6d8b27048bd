#include "browser/install.h"

namespace corvane::browser {

std::unique_ptr<Installed> install(platform::PrefsStore &prefs)
{
    return std::make_unique<Installed>(prefs);
}

} // namespace corvane::browser
