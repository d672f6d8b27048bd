#include "extensions/install.h"

#include "extensions/extensionserver.h"
#include "webview/webprofiles.h"

#include <QWebEngineUrlRequestInfo>

namespace corvane::extensions {

void install(webview::WebProfiles &profiles)
{
    for (webview::WebProfile *profile : {profiles.ordinary(), profiles.offTheRecord()}) {
        profile->interceptor()->addHook([](QWebEngineUrlRequestInfo &info) {
            const ExtensionServer &server = ExtensionServer::instance();
            if (server.mayCarryToken(info.requestUrl(), info.initiator()))
                info.setHttpHeader(ExtensionServer::kTokenHeader, server.token());
        });
    }
}

} // namespace corvane::extensions
