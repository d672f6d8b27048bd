#pragma once

#include "browser/browsinglibrary.h"

#include <memory>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::browser {

// The browsing library (history, bookmarks, saved links) every browser page shares.
struct Installed {
    explicit Installed(platform::PrefsStore &prefs) : library(prefs) {}

    BrowsingLibrary library;
};

// The library kept in prefs.
std::unique_ptr<Installed> install(platform::PrefsStore &prefs);

} // namespace corvane::browser
