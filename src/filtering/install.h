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

class UserScriptService;

// Content filtering in the running program: the page rules at both profiles' request interceptors
// (the ad filter's network rules and the request rules of the installed, enabled extensions that
// the engine does not run natively), and every blocked request counted in the block audit. The navigation preference, the filter's
// second switch, is tied in by the navigation's own install. The user-script store gets its store
// hosts and is loaded once, so the address bar and cloud sync see the installed extensions from
// the start; it syncs through docs (none: the build has no cloud project). The store is made here,
// once: the caller holds it and hands it to its users.
std::unique_ptr<UserScriptService> install(webview::WebProfiles &profiles, platform::HttpClient &http, platform::CloudDocs *docs,
                                           platform::Lifecycle &lifecycle);

} // namespace corvane::filtering
