#pragma once

#include "extensions/runtime/requester.h"
#include "filtering/userscript.h"
#include "webview/webviewtypes.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <optional>

namespace corvane::browser {
class BrowserTab;
}
namespace corvane::webview {
class IWebViewController;
}

namespace corvane::extensions {

class ExtensionRuntime;

// The extension bridge. Every extension request of a tab, a background or a popup ends in the
// dispatcher, which hands it to the owner of its action and replies into the requester's world by
// running window.__cvExtBridgeReply there. A tab's request belongs to an extension only by the
// token its content scripts were injected with, or when the tab shows that extension's own page;
// what the message claims must agree, and a disabled or unattributed caller gets {}.
class ExtensionBridge : public QObject {
public:
    static constexpr int extReplyProbes = 8;
    static constexpr qint64 extReplyProbeWaitMs = 250;
    static constexpr qint64 extReplyProbePauseMs = 200;

    // runtime: the page worked in, the store and the owners the actions go to.
    explicit ExtensionBridge(ExtensionRuntime &runtime);

    // A tab's view is made: its extension channel is served from here.
    void connect(browser::BrowserTab *tab, webview::IWebViewController *controller);
    // The entry a tab's request belongs to, or none (see above); disabled entries are returned.
    std::optional<filtering::UserScript> resolveExtBridgeCaller(webview::IWebViewController *view,
                                                                const webview::ChannelMessage &message,
                                                                const QJsonObject &request) const;
    // One message of a tab's extension channel.
    void handleExtBridgeMessage(browser::BrowserTab *tab, const webview::ChannelMessage &message);
    // Performs one action and delivers its reply (nothing for a null reqId, except the port actions,
    // which are performed and not answered). Completes once the reply went in or was given up.
    QCoro::Task<> handleExtBridgeRequest(ExtRequester requester, QString action, QJsonObject request, QJsonValue reqId,
                                         filtering::UserScript entry);
    // The reply script: the reply travels as a JSON text inside a string literal.
    static QString extBridgeReplyScript(const QJsonValue &reqId, const QJsonObject &reply);
    QCoro::Task<> deliverExtBridgeReply(ExtRequester requester, QJsonValue reqId, QJsonObject reply);
    // Storage of extensions (the layout is ExtensionStorage's).
    QJsonObject performExtensionStorage(const ExtRequester &requester, const QString &action, const QJsonObject &request,
                                        const filtering::UserScript &entry);
    // Hands a change set to the extension's other contexts (its background and the tabs showing its
    // own pages, never the requester); the runs are not awaited.
    void broadcastExtensionStorageChange(webview::IWebViewController *requester, const filtering::UserScript &entry,
                                         const QString &area, const QJsonObject &changes);

private:
    bool mounted() const;

    ExtensionRuntime &m_runtime;
};

} // namespace corvane::extensions
