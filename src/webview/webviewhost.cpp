#include "webview/webviewhost.h"

#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "webview/browsersettingsservice.h"
#include "webview/logging.h"
#include "webview/navigationpolicy.h"
#include "webview/privacyscripts.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"

namespace corvane::webview {

WebViewHost::WebViewHost(WebProfiles *profiles, QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
    , m_policy(new NavigationPolicy(this))
{
    connect(m_policy, &NavigationPolicy::externalLinkRequested, this, &WebViewHost::externalLinkRequested);
    // The privacy script follows its three switches.
    auto &prefs = settings::BrowserPrefs::instance();
    connect(&prefs, &settings::BrowserPrefs::doNotTrackChanged, this, &WebViewHost::refreshPrivacyScripts);
    connect(&prefs, &settings::BrowserPrefs::blockNotificationPromptsChanged, this, &WebViewHost::refreshPrivacyScripts);
    connect(&platform::PrefsStore::instance(), &platform::PrefsStore::valueChanged, this, [this](const QString &key) {
        if (key == BrowserSettingsService::fingerprintKey)
            refreshPrivacyScripts();
    });
}

QuickWebViewController *WebViewHost::createController(const QString &tabId, bool isPrivate, QObject *parent)
{
    auto *controller = new QuickWebViewController(tabId, m_profiles->forTab(isPrivate), parent);
    controller->setNavigationDelegate(
        [this, tabId](const NavigationRequest &request) { return m_policy->decide(request, tabId); });
    connect(controller, &QObject::destroyed, this, [this, controller] {
        m_privacyScriptIds.remove(controller);
        m_controllers.removeAll(nullptr);
    });
    connect(controller, &IWebViewController::pageFinished, this, [this](const QUrl &url, bool ok) {
        if (ok && PrivacyScriptsService::instance().fingerprintNoiseIncluded())
            emit fingerprintDefenceApplied(url.host());
    });
    m_controllers.append(controller);
    installPrivacyScript(controller);
    return controller;
}

void WebViewHost::installPrivacyScript(QuickWebViewController *controller)
{
    QPointer<QuickWebViewController> view(controller);
    auto task = PrivacyScriptsService::instance().buildEarlyScript();
    task.then([this, view](const QString &script) {
        if (!view)
            return;
        if (const QString old = m_privacyScriptIds.take(view.data()); !old.isEmpty())
            view->removeDocumentCreationScript(old);
        if (script.isEmpty())
            return;
        // Sub-frames too: a fingerprinting script in an embedded frame is as likely as in the page.
        const QString id = view->addDocumentCreationScript(script, ScriptWorld::Main, true);
        if (!id.isEmpty())
            m_privacyScriptIds.insert(view.data(), id);
    });
}

void WebViewHost::refreshPrivacyScripts()
{
    for (const auto &view : std::as_const(m_controllers)) {
        if (view)
            installPrivacyScript(view);
    }
}

} // namespace corvane::webview
