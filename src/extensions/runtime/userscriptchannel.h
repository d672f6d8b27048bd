#pragma once

#include "filtering/userscript.h"
#include "platform/httpclient.h"
#include "webview/iwebviewcontroller.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>

#include <optional>

namespace corvane::browser {
class BrowserTab;
}
namespace corvane::filtering {
class UserScriptService;
}
namespace corvane::platform {
class PrefsStore;
}

namespace corvane::extensions {

class ExtensionRuntime;

// The user-script request channel of every tab: values kept in the settings, tabs opened on a fresh
// user gesture, and cross-origin requests for the scripts allowed to make them. Each request belongs
// to the script whose injection token it carries; an extension's content scripts never use it.
class UserScriptChannel : public QObject {
public:
    static constexpr qint64 tabGestureWindowMs = 2000;
    static constexpr qint64 requestDefaultTimeoutMs = 30000;
    // The most body a script's request takes in (as it arrives, after its content coding is undone):
    // past it the request stops and the script is told "response too large".
    static constexpr qint64 requestMaxBytes = 32 * 1024 * 1024;

    // The most characters of the script that hands a script's request answer to the page: a body at
    // requestMaxBytes that needs little quoting fits; one whose quoting would swell past it is
    // answered "response too large" instead of being handed to the page.
    static constexpr qint64 requestAnswerMaxChars = 48 * 1024 * 1024;

    // The script that hands a request's answer to the page: the body decoded and, with the headers,
    // quoted once in one object of JSON text given to the page's resolver. A body up to
    // requestMaxBytes: made off the UI thread.
    static QString requestAnswerScript(const QString &id, const platform::HttpResult &result, const QString &address);

    // runtime: the page worked in and the check of the addresses a script opens.
    UserScriptChannel(ExtensionRuntime &runtime, filtering::UserScriptService &scripts, platform::PrefsStore &prefs);

    // The tab's view is made: its channel messages come here.
    void connect(browser::BrowserTab *tab, webview::IWebViewController *controller);
    // The enabled user script whose token the message carries, or none.
    std::optional<filtering::UserScript> senderOf(browser::BrowserTab *tab, const webview::ChannelMessage &message) const;
    QCoro::Task<> handleMessage(browser::BrowserTab *tab, webview::ChannelMessage message);
    // A script's cross-origin request, answered in the world that asked.
    QCoro::Task<> performRequest(browser::BrowserTab *tab, QJsonObject request, filtering::UserScript sender,
                                 webview::ScriptWorld world);

private:
    ExtensionRuntime &m_runtime;
    filtering::UserScriptService &m_scripts;
    platform::PrefsStore &m_prefs;
};

} // namespace corvane::extensions
