#pragma once

#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <memory>

namespace corvane::webview {

// The two web profiles and the host that makes each tab's view over them.
struct Installed {
    explicit Installed(const QString &storageRoot) : profiles(storageRoot) {}

    WebProfiles profiles;
    WebViewHost views{&profiles};
};

// The ordinary profile keeps its data under appDataDir/web; the private one keeps none. The
// schemes and the engine's switches come earlier, before the application object
// (WebProfiles::registerSchemes and prepareEngine).
std::unique_ptr<Installed> install(const QString &appDataDir);

} // namespace corvane::webview
