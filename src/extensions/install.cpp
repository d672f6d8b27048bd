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
            // Only the engine's own load calls (and reloads or history steps of what they loaded)
            // make a top-level request of these kinds; no page or frame can.
            const auto navigation = info.navigationType();
            const bool program = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
                                 && (navigation == QWebEngineUrlRequestInfo::NavigationTypeTyped
                                     || navigation == QWebEngineUrlRequestInfo::NavigationTypeReload
                                     || navigation == QWebEngineUrlRequestInfo::NavigationTypeBackForward);
            const auto requester = program ? ExtensionServer::Requester::Program : ExtensionServer::Requester::Other;
            if (server.mayCarryToken(info.requestUrl(), info.initiator(), requester))
                info.setHttpHeader(ExtensionServer::kTokenHeader, server.token());
        });
    }
}

} // namespace corvane::extensions
