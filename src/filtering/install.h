#pragma once

#include <memory>

namespace corvane::platform {
class CloudDocs;
class HttpClient;
class Lifecycle;
}
namespace corvane::webview {
class WebProfiles;
}

namespace corvane::filtering {

class AdFilterService;
class AdRequestFilter;
class UserScriptService;

// The filtering parts the program makes once; the caller holds them, past the profiles whose
// request hooks read the request filter, and hands them to their users.
struct Installed {
    Installed();
    Installed(Installed &&) noexcept;
    Installed &operator=(Installed &&) noexcept;
    ~Installed();

    // The filter lists, fetched through the program's client.
    std::unique_ptr<AdFilterService> adFilters;
    // What the request hooks of both profiles ask about each request, over adFilters.
    std::unique_ptr<AdRequestFilter> requests;
    std::unique_ptr<UserScriptService> scripts;
};

// Content filtering in the running program: the page rules at both profiles' request interceptors
// (the ad filter's network rules and the request rules of the installed, enabled extensions that
// the engine does not run natively), and every blocked request counted in the block audit. The navigation preference, the filter's
// second switch, is tied in by the navigation's own install. The user-script store gets its store
// hosts and is loaded once, so the address bar and cloud sync see the installed extensions from
// the start; it syncs through docs (none: the build has no cloud project). The ad filter, the
// request filter and the store are made here, once: the caller holds them and hands them to their users.
Installed install(webview::WebProfiles &profiles, platform::HttpClient &http, platform::CloudDocs *docs,
                  platform::Lifecycle &lifecycle);

} // namespace corvane::filtering
