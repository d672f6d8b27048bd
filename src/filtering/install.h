#pragma once

namespace corvane::webview {
class WebProfiles;
}

namespace corvane::filtering {

// Content filtering in the running program: the page rules at both profiles' request interceptors,
// and every blocked request counted in the block audit. The navigation preference, the filter's
// second switch, is tied in by the navigation's own install.
void install(webview::WebProfiles &profiles);

} // namespace corvane::filtering
