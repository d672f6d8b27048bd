#pragma once

#include "webview/browsersettingsservice.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <memory>

namespace corvane::webview {

// The two profiles, the host that makes each tab's view over them and the older browser switches.
struct Installed {
    Installed(const QString &storageRoot, platform::PrefsStore &prefs, platform::MemoryTrim &trim, platform::Launcher &launcher,
              platform::Lifecycle &lifecycle)
        : profiles(storageRoot)
        , views(&profiles, trim, launcher, lifecycle)
        , browserSettings(prefs)
    {
    }

    WebProfiles profiles;
    WebViewHost views;
    BrowserSettingsService browserSettings;
};

// The ordinary profile keeps its data under appDataDir/web; the private one keeps none. prefs is the
// program's store, which the older browser switches are kept in; trim takes what the views free,
// launcher opens what the views hand to other programs and lifecycle tells them when the program
// leaves the front. The schemes and the engine's switches come earlier, before the application object
// (WebProfiles::registerSchemes and prepareEngine).
std::unique_ptr<Installed> install(const QString &appDataDir, platform::PrefsStore &prefs, platform::MemoryTrim &trim,
                                   platform::Launcher &launcher, platform::Lifecycle &lifecycle);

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
