#pragma once

#include "extensions/extensionserver.h"
#include "extensions/extensionthemeservice.h"

#include <memory>

namespace corvane::webview {
class WebProfiles;
}

namespace corvane::extensions {

// What the extensions' install makes, kept while the program runs.
struct Installed {
    explicit Installed(quint16 serverPort)
        : server(serverPort)
    {
    }
    // Serves the extensions' pages, on port 17891 when free (serverPort in tests: 0 for any free
    // one), so every extension's origin (and what the engine keeps for it) stays.
    ExtensionServer server;
    // The installed extensions' theme colours.
    ExtensionThemeService themes;
};

// The extension runtime in the running program: the request hook of both profiles that gives this
// run's extension-server token to the requests the browser and the extensions' own pages make for
// their origins (the browser page starts the server itself).
// The answer holds the server the profiles' request hook reads: keep it while the profiles live.
[[nodiscard]] std::unique_ptr<Installed> install(webview::WebProfiles &profiles,
                                                 quint16 serverPort = ExtensionServer::kPreferredPort);

} // namespace corvane::extensions
