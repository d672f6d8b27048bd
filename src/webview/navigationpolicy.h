#pragma once

#include "webview/webviewtypes.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace corvane::webview {

// Decides, synchronously, whether a navigation of a tab's view goes ahead: corvane:// pages first,
// then links meant for another app (handed to the chrome's prompt, and only after a real gesture),
// then the hooks other subsystems add. Sign-in flows waiting for their redirect are the browser
// page's, which asks before this policy.
class NavigationPolicy : public QObject {
    Q_OBJECT
public:
    // Answers true to let it go, false to prevent it, nothing to leave it to the next rule.
    using Hook = std::function<std::optional<bool>(const NavigationRequest &request, const QString &tabId)>;
    // Handles a corvane:// address itself (true: handled, the view does not load it).
    using InternalPageHandler = std::function<bool(const QUrl &url, const QString &tabId)>;

    explicit NavigationPolicy(QObject *parent = nullptr);

    bool decide(const NavigationRequest &request, const QString &tabId);

    void addHook(Hook hook) { m_hooks.push_back(std::move(hook)); }
    void setInternalPageHandler(InternalPageHandler handler) { m_internal = std::move(handler); }

    // Schemes that load in a view; anything else belongs to another program.
    static bool isBrowserScheme(const QString &scheme);

signals:
    void externalLinkRequested(const QUrl &url, const QString &tabId);

private:
    std::vector<Hook> m_hooks;
    InternalPageHandler m_internal;
};

} // namespace corvane::webview
