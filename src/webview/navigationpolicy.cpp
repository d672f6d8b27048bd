/*
 * Rules on one navigation at a time, and the first rule with an answer ends the matter. The
 * internal page handler comes first, then the scheme check, then the hooks. A link for another
 * program is refused in every case; at most a signal goes out with its address.
 */
#include "webview/navigationpolicy.h"

#include "webview/logging.h"

namespace corvane::webview {

NavigationPolicy::NavigationPolicy(QObject *parent)
    : QObject(parent)
{
}

bool NavigationPolicy::isBrowserScheme(const QString &scheme)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
                                        QStringLiteral("blob"), QStringLiteral("data"), QStringLiteral("file"),
                                        QStringLiteral("corvane"), QStringLiteral("javascript")};
    return schemes.contains(scheme.toLower());
}

bool NavigationPolicy::decide(const NavigationRequest &request, const QString &tabId)
{
    const QString scheme = request.url.scheme().toLower();
    // A corvane address that the handler declines, or one in a subframe, goes on to the hooks,
    // since its scheme is in the browser list.
    if (scheme == QLatin1StringView("corvane") && request.isMainFrame && m_internal && m_internal(request.url, tabId))
        return false;
    if (!isBrowserScheme(scheme)) {
        // Another program's link opens only on the user's own action, and only after the prompt.
        if (request.isMainFrame && request.userInitiated)
            emit externalLinkRequested(request.url, tabId);
        else
            qCDebug(lcWebview) << "refused a link to another program without a user gesture:" << scheme;
        return false;
    }
    // Hooks run in the order they were added, so an earlier answer hides the later hooks.
    for (const auto &hook : m_hooks) {
        if (const auto answer = hook(request, tabId))
            return *answer;
    }
    return true;
}

} // namespace corvane::webview
