#include "extensions/install.h"

#include "extensions/extensionserver.h"
#include "webview/webprofiles.h"

#include <QWebEngineUrlRequestInfo>

namespace corvane::extensions {

std::unique_ptr<Installed> install(webview::WebProfiles &profiles, quint16 serverPort)
{
    auto installed = std::make_unique<Installed>(serverPort);
    for (webview::WebProfile *profile : {profiles.ordinary(), profiles.offTheRecord()}) {
        profile->interceptor()->addHook([&server = installed->server](QWebEngineUrlRequestInfo &info) {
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
    return installed;
}

} // namespace corvane::extensions
