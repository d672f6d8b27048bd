#include "extensions/install.h"

#include "extensions/extensionserver.h"
#include "webview/webprofiles.h"

#include <QWebEngineUrlRequestInfo>

namespace corvane::extensions {

void install(webview::WebProfiles &profiles)
{
    // Port 17891 when free, so every extension's origin (and what the engine keeps for it) stays.
    ExtensionServer::setInstance(new ExtensionServer(ExtensionServer::kPreferredPort));
    for (webview::WebProfile *profile : {profiles.ordinary(), profiles.offTheRecord()}) {
        profile->interceptor()->addHook([](QWebEngineUrlRequestInfo &info) {
            const ExtensionServer &server = ExtensionServer::instance();
            if (server.mayCarryToken(info.requestUrl(), info.initiator()))
                info.setHttpHeader(ExtensionServer::kTokenHeader, server.token());
        });
    }
}

} // namespace corvane::extensions
