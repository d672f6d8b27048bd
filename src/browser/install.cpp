/*
 * Builds the shared browsing state on the heap and ties the locked private tabs to their setting,
 * which is asked anew at each check.
 */
#include "browser/install.h"

#include "settings/browserprefs.h"

namespace corvane::browser {

Installed::Installed(platform::PrefsStore &prefs, platform::SecureStore &secrets)
    : library(prefs)
    , lockedPrivateTabs(secrets, [] { return settings::BrowserPrefs::instance().lockIncognitoTabs(); })
{
}

Installed::~Installed() = default;

std::unique_ptr<Installed> install(platform::PrefsStore &prefs, platform::SecureStore &secrets)
{
    auto installed = std::make_unique<Installed>(prefs, secrets);
    // The tabs object is the receiver, so the connection ends when it is destroyed.
    QObject::connect(&settings::BrowserPrefs::instance(), &settings::BrowserPrefs::lockIncognitoTabsChanged,
                     &installed->lockedPrivateTabs, &LockedPrivateTabs::enabledChanged);
    return installed;
}

} // namespace corvane::browser
