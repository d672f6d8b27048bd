#pragma once

#include "browser/browsinglibrary.h"
#include "browser/containerstoreservice.h"
#include "browser/lockedprivatetabs.h"

#include <memory>

namespace corvane::platform {
class PrefsStore;
class SecureStore;
}

namespace corvane::browser {

// The browsing library (history, bookmarks, saved links) every browser page shares and the private
// tabs kept behind the locked folder, which the composition root hands to the pages and the folder,
// and the extensions' containers, which it hands to the extension runtime.
struct Installed {
    Installed(platform::PrefsStore &prefs, platform::SecureStore &secrets);
    ~Installed();

    BrowsingLibrary library;
    LockedPrivateTabs lockedPrivateTabs;
    ContainerStoreService containers;
};

// The library kept in prefs; the locked private tabs in the secure store, following the safety
// centre's switch.
std::unique_ptr<Installed> install(platform::PrefsStore &prefs, platform::SecureStore &secrets);

} // namespace corvane::browser
