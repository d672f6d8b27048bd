#pragma once

namespace corvane::webview {
class WebProfiles;
}

namespace corvane::extensions {

// The extension runtime in the running program: the request hook of both profiles that gives this
// run's extension-server token to the requests the browser and the extensions' own pages make for
// their origins (the browser page starts the server itself).
void install(webview::WebProfiles &profiles);

} // namespace corvane::extensions
