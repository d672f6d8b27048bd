#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

namespace corvane::webview {

class NavigationPolicy;
class QuickWebViewController;
class WebProfiles;

// Makes each tab's web view once (initWebView): the profile for its privacy, the navigation policy,
// the page channels bound to the tab and the document-creation scripts every page gets. Built by
// the composition root over the two profiles.
class WebViewHost : public QObject {
    Q_OBJECT
public:
    explicit WebViewHost(WebProfiles *profiles, QObject *parent = nullptr);

    QuickWebViewController *createController(const QString &tabId, bool isPrivate, QObject *parent = nullptr);
    NavigationPolicy *policy() const { return m_policy; }
    WebProfiles *profiles() const { return m_profiles; }

    // Rebuilds the privacy script in every view (after one of its switches changed); it takes effect
    // from each view's next document.
    void refreshPrivacyScripts();

signals:
    void externalLinkRequested(const QUrl &url, const QString &tabId);
    // A page ran with the fingerprint defence (for the safety centre's block audit).
    void fingerprintDefenceApplied(const QString &host);

private:
    void installPrivacyScript(QuickWebViewController *controller);

    WebProfiles *m_profiles;
    NavigationPolicy *m_policy;
    QList<QPointer<QuickWebViewController>> m_controllers;
    QHash<QuickWebViewController *, QString> m_privacyScriptIds;
};

} // namespace corvane::webview
