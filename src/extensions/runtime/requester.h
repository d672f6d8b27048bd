#pragma once

#include "webview/iwebviewcontroller.h"

#include <QPointer>

namespace corvane::extensions {

// Who asked the extension bridge: the view (a tab's, a background's or a popup's) and the world
// its reply goes into.
struct ExtRequester {
    QPointer<webview::IWebViewController> view;
    webview::ScriptWorld world = webview::ScriptWorld::Application;
};

} // namespace corvane::extensions
