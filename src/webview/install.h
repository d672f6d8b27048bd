#pragma once

#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <memory>

namespace corvane::webview {

// The two profiles and the host that makes each tab's view over them.
struct Installed {
    explicit Installed(const QString &storageRoot)
        : profiles(storageRoot)
    {
    }

    WebProfiles profiles;
    WebViewHost views{&profiles};
};

// The ordinary profile keeps its data under appDataDir/web; the private one keeps none. The
// schemes and the engine's switches come earlier, before the application object
// (WebProfiles::registerSchemes and prepareEngine).
std::unique_ptr<Installed> install(const QString &appDataDir);

// What the browser preferences and the app's language decide for both profiles, followed from
// now on: Do Not Track, the user agent and Accept-Language. Part of install.
void followBrowserPreferences(WebProfiles &profiles);
// The protection switches both profiles follow as they change: HTTPS-only, mixed content and the
// cookie mode.
void followProtectionPreferences(WebProfiles &profiles);

// The address the app's language asks pages for (Accept-Language of loads and of both profiles).
QString acceptLanguage();

// The page the corvane:// handler serves for an address the app shows itself (the new-tab page),
// or none.
std::optional<QByteArray> internalPage(const QUrl &url);

} // namespace corvane::webview
