#pragma once

namespace corvane::webview {
class WebProfiles;
}

namespace corvane::app {

// Content filtering in the running program: the ad filter's second switch (the navigation
// preference), the page rules at both profiles' request interceptors, and every blocked request
// counted in the block audit.
void installFiltering(webview::WebProfiles &profiles);

} // namespace corvane::app
