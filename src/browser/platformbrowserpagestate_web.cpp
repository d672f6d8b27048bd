// The web view host's share of the browser page: the user's gestures, pop-ups that take over the
// engine's window, and sign-in pop-ups with their waiting flows.
#include "browser/platformbrowserpagestate.h"

#include "browser/browsertab.h"
#include "browser/logging.h"
#include "browser/tablistmodel.h"
#include "platform/clock.h"
#include "settings/browserprefs.h"
#include "settings/sitesettingsservice.h"
#include "webview/browserauthpolicy.h"
#include "webview/iwebviewcontroller.h"
#include "webview/navigationpolicy.h"
#include "webview/urlrules.h"

namespace corvane::browser {

using settings::SiteCapability;
using settings::SitePermissionState;
using webview::IWebViewController;

void PlatformBrowserPageState::setGestureTracker(webview::UserGestureTracker *tracker)
{
    m_gestures = tracker;
}

webview::UserGestureTracker &PlatformBrowserPageState::gestures() const
{
    if (m_gestures)
        return *m_gestures;
    auto *self = const_cast<PlatformBrowserPageState *>(this);
    if (!self->m_ownGestures)
        self->m_ownGestures = std::make_unique<webview::UserGestureTracker>();
    return *self->m_ownGestures;
}

void PlatformBrowserPageState::markUserInitiatedLoad(const QString &tabId)
{
    gestures().markUserInitiatedLoad(tabId);
}

void PlatformBrowserPageState::markTypedAddress(const QString &tabId, const QUrl &url)
{
    gestures().markTypedAddress(tabId, url);
}

bool PlatformBrowserPageState::hadRecentUserGesture(const QString &tabId, int windowMs) const
{
    return gestures().hadRecentUserGesture(tabId, windowMs);
}

void PlatformBrowserPageState::handleNewWindowRequest(BrowserTab *opener, const QUrl &url, bool engineUserInitiated)
{
    if (!m_mounted || !opener || tabs()->indexOf(opener) < 0)
        return;
    const QUrl openerUrl = opener->controller() ? opener->controller()->url() : QUrl(opener->url());
    const SitePermissionState permission =
        settings::SiteSettingsService::instance().permissionsFor(openerUrl.host()).stateFor(SiteCapability::Popups);
    // The engine's word alone is not enough (it trusts what it was sent), nor is a press the user
    // made elsewhere in the window: the press or key must have reached this tab's view.
    // With pop-up blocking turned off, a page may open windows without the user's action.
    const bool mayOpen = !settings::BrowserPrefs::instance().blockPopups()
        || (engineUserInitiated && hadRecentUserGesture(opener->id()));
    const bool empty = url.isEmpty() || url.toString() == QLatin1StringView("about:blank");
    bool allowed = false;
    if (permission == SitePermissionState::Block)
        allowed = false;
    else if (empty)
        allowed = mayOpen; // a blank window is the page's to fill: only on the user's action, unless pop-ups are allowed
    else
        allowed = mayOpen || permission == SitePermissionState::Grant;
    if (!allowed) {
        qCInfo(lcBrowser) << "a pop-up without the user's gesture was blocked";
        countBlockedPopup();
        emit popupBlocked(openerUrl.host());
        return;
    }
    openWindowChild(opener, url, webview::BrowserAuthPolicy::isIdentityProviderUrl(url));
}

BrowserTab *PlatformBrowserPageState::openWindowChild(BrowserTab *opener, const QUrl &url, bool authPopup)
{
    const QString address = url.isEmpty() ? QStringLiteral("about:blank") : url.toString();
    if (!webview::NavigationPolicy::isBrowserScheme(url.scheme()) && !url.isEmpty()) {
        handleExternalLink(url);
        return nullptr;
    }
    if (!url.isEmpty()) {
        if (BrowserTab *existing = m_tabsOwner->recentChildOf(opener, address)) {
            switchTab(tabs()->indexOf(existing));
            return existing;
        }
    }
    int at = 0;
    BrowserTab *tab = m_tabsOwner->newChildTab(opener, address, authPopup, &at);
    // The new view takes over the window the engine made for the request, as it is made.
    const bool handed = opener->controller() && tab->controller()
                        && opener->controller()->handOverNewWindow(tab->controller());
    if (authPopup)
        m_authPopups.insert(tab->id(), {opener->id(), -1, false});
    // A pop-up comes to the front, over its opener.
    m_tabsOwner->insertTab(at, tab, true);
    m_tabsOwner->recordChildOpen(opener, address, tab);
    if (!handed || !tab->controller()->tookNewWindow())
        loadInTab(tab, address);
    if (authPopup)
        followAuthPopup(tab);
    emit ordinaryTabsChanged();
    return tab;
}

void PlatformBrowserPageState::openOAuthPopupForTab(BrowserTab *opener, const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!m_mounted || !opener || tabs()->indexOf(opener) < 0 || !webview::UrlRules::isWebScheme(url)) {
        qCInfo(lcBrowser) << "[OAuth] not a web address for a sign-in pop-up; ignored";
        return;
    }
    const QUrl target =
        webview::UrlRules::sanitizeOAuthUrlForPrivacy(url, m_signInHint ? m_signInHint() : QString());
    openWindowChild(opener, target, true);
}

void PlatformBrowserPageState::followAuthPopup(BrowserTab *popup)
{
    IWebViewController *view = popup->controller();
    if (!view)
        return;
    const auto report = [this, popup = QPointer<BrowserTab>(popup)](const QUrl &url) {
        if (popup)
            maybeCompleteOAuthPopup(popup, url, false);
    };
    connect(view, &IWebViewController::pageStarted, this, report);
    connect(view, &IWebViewController::urlChanged, this, [view, report] { report(view->url()); });
}

void PlatformBrowserPageState::maybeCompleteOAuthPopup(BrowserTab *tab, const QUrl &url, bool force)
{
    if (!m_mounted || !tab)
        return;
    const auto it = m_authPopups.find(tab->id());
    if (it == m_authPopups.end() || it->closing)
        return;
    const qint64 now = platform::Clock::instance().nowMs();
    if (!force) {
        const qint64 previous = it->lastEventMs;
        it->lastEventMs = now;
        if (previous >= 0 && now - previous < authPopupDebounceMs)
            return;
        const BrowserTab *opener = tabs()->at(tabs()->indexOfId(it->openerId));
        const QUrl openerUrl = opener ? (opener->controller() ? opener->controller()->url() : QUrl(opener->url())) : QUrl();
        if (!webview::UrlRules::isLikelySignInCompletion(url, openerUrl, webview::BrowserAuthPolicy::identityProviders()))
            return;
    }
    it->closing = true;
    const QString popupId = tab->id();
    const QString openerId = it->openerId;
    qCInfo(lcBrowser) << "[OAuth] sign-in pop-up finished; closing it";
    platform::Clock::instance().singleShot(authPopupCloseDelayMs, this, [this, popupId, openerId] {
        if (!m_mounted)
            return;
        const int index = tabs()->indexOfId(popupId);
        if (index < 0)
            return;
        closeTab(index);
        const int opener = tabs()->indexOfId(openerId);
        if (opener >= 0)
            switchTab(opener);
    });
}

void PlatformBrowserPageState::addPendingAuthFlow(const QString &prefix, AuthWaiter waiter)
{
    if (prefix.isEmpty() || !waiter || !m_mounted)
        return;
    m_authFlows.append({prefix, std::move(waiter), {}, m_nextAuthFlowId++});
}

quint64 PlatformBrowserPageState::addPendingAuthFlow(const QString &prefix, AuthWaiter waiter, const QString &tabId)
{
    if (prefix.isEmpty() || !waiter || !m_mounted)
        return 0;
    const quint64 id = m_nextAuthFlowId++;
    m_authFlows.append({prefix, std::move(waiter), tabId, id});
    return id;
}

void PlatformBrowserPageState::removePendingAuthFlow(quint64 id)
{
    m_authFlows.removeIf([id](const AuthFlow &flow) { return flow.id == id; });
}

bool PlatformBrowserPageState::takeAuthFlow(const QUrl &url, BrowserTab *tab)
{
    if (m_authFlows.isEmpty())
        return false;
    const QString address = url.toString();
    for (qsizetype i = 0; i < m_authFlows.size(); ++i) {
        const AuthFlow &candidate = m_authFlows.at(i);
        if (!address.startsWith(candidate.prefix))
            continue;
        // A flow of one tab completes only there or in a pop-up that tab opened.
        if (!candidate.tabId.isEmpty() && (!tab || (tab->id() != candidate.tabId && tab->openerTabId() != candidate.tabId)))
            continue;
        const AuthFlow flow = m_authFlows.takeAt(i);
        flow.waiter(url);
        // After the current frame: the view is still deciding this navigation.
        QMetaObject::invokeMethod(
            this,
            [this, tab = QPointer<BrowserTab>(tab)] {
                if (m_mounted && tab)
                    closeTab(tabs()->indexOf(tab));
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

} // namespace corvane::browser
