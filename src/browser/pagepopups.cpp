// The browser page's windows opened by pages: pop-ups that take over the engine's window, and
// sign-in pop-ups with their waiting flows.
#include "browser/pagepopups.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/logging.h"
#include "browser/pagetabs.h"
#include "browser/tablistmodel.h"
#include "i18n/browserwindowstrings.h"
#include "platform/clock.h"
#include "platform/messagebarhost.h"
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

PagePopups::PagePopups(std::unique_ptr<Page> page, BrowserPageSignals &out, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    , m_signals(out)
{
}

PagePopups::~PagePopups() = default;

TabListModel *PagePopups::tabs() const { return m_page->pageTabs().tabs(); }

void PagePopups::dispose()
{
    const QList<AuthFlow> flows = std::exchange(m_authFlows, {});
    for (const AuthFlow &flow : flows) {
        if (flow.waiter)
            flow.waiter(std::nullopt);
    }
    m_authPopups.clear();
}

void PagePopups::handleNewWindowRequest(BrowserTab *opener, const QUrl &url, bool engineUserInitiated)
{
    if (!mounted() || !opener || tabs()->indexOf(opener) < 0)
        return;
    const QUrl openerUrl = opener->controller() ? opener->controller()->url() : QUrl(opener->url());
    const SitePermissionState permission =
        settings::SiteSettingsService::instance().permissionsFor(openerUrl.host()).stateFor(SiteCapability::Popups);
    // The engine's word alone is not enough (it trusts what it was sent), nor is a press the user
    // made elsewhere in the window: the press or key must have reached this tab's view.
    // With pop-up blocking turned off, a page may open windows without the user's action.
    const bool asked = engineUserInitiated && m_page->hadRecentUserGesture(opener->id());
    const bool mayOpen = !settings::BrowserPrefs::instance().blockPopups() || asked;
    // The engine names a window the opener wrote into before it showed "about:blank#blocked".
    const bool empty = url.isEmpty() || url.scheme() == QLatin1StringView("about");
    bool allowed = false;
    if (permission == SitePermissionState::Block)
        allowed = false;
    else if (empty)
        allowed = mayOpen; // a blank window is the page's to fill: only on the user's action, unless pop-ups are allowed
    else
        allowed = mayOpen || permission == SitePermissionState::Grant;
    if (allowed && !asked) {
        int &opened = m_unaskedOpens[opener->id()];
        allowed = !m_openedUnasked.contains(opener->id()) && opened < unaskedWindowLimit;
        if (allowed)
            ++opened;
    }
    if (!allowed) {
        qCInfo(lcBrowser) << "a pop-up without the user's gesture was blocked";
        m_page->countBlockedPopup();
        emit m_signals.popupBlocked(openerUrl.host());
        tellBlocked(opener, openerUrl);
        return;
    }
    BrowserTab *child = openWindowChild(opener, url, webview::BrowserAuthPolicy::isIdentityProviderUrl(url));
    if (child && !asked)
        m_openedUnasked.insert(child->id());
}

void PagePopups::tellBlocked(const BrowserTab *opener, const QUrl &openerUrl)
{
    // A page refused again and again is told of once; the bar offers the site permission a user
    // would otherwise look for in the site settings.
    const QString page = opener->id() + QLatin1Char(' ') + openerUrl.toString(QUrl::RemoveFragment);
    if (m_toldBlocked.contains(page) || openerUrl.host().isEmpty())
        return;
    m_toldBlocked.insert(page);
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    const int bar = bars.show(i18n::BrowserExtraStrings::get(QStringLiteral("popup_blocked_notice")), 5000,
                              i18n::BrowserExtraStrings::get(QStringLiteral("popup_allow_site")));
    const QString host = openerUrl.host();
    auto *done = new QObject(this);
    connect(&bars, &platform::MessageBarHost::actionTriggered, done, [bar, host, done](int id) {
        if (id != bar)
            return;
        settings::SiteSettingsService::instance().setPermission(host, SiteCapability::Popups,
                                                                SitePermissionState::Grant);
        done->deleteLater();
    });
    connect(&bars, &platform::MessageBarHost::closed, done, [bar, done](int id) {
        if (id == bar)
            done->deleteLater();
    });
}

BrowserTab *PagePopups::openWindowChild(BrowserTab *opener, const QUrl &url, bool authPopup)
{
    const QString address = url.isEmpty() ? QStringLiteral("about:blank") : url.toString();
    if (!webview::NavigationPolicy::isBrowserScheme(url.scheme()) && !url.isEmpty()) {
        m_page->handleExternalLink(url);
        return nullptr;
    }
    // A second request for the same address is the same link opened twice; every blank window is
    // a window of its own that the opener holds.
    if (!url.isEmpty() && url.scheme() != QLatin1StringView("about")) {
        if (BrowserTab *existing = m_page->pageTabs().recentChildOf(opener, address)) {
            m_page->switchTab(tabs()->indexOf(existing));
            return existing;
        }
    }
    int at = 0;
    BrowserTab *tab = m_page->pageTabs().newChildTab(opener, address, authPopup, &at);
    // The new view takes over the window the engine made for the request, as it is made.
    const bool handed = opener->controller() && tab->controller()
                        && opener->controller()->handOverNewWindow(tab->controller());
    if (authPopup)
        m_authPopups.insert(tab->id(), {opener->id(), -1, false});
    // A pop-up comes to the front, over its opener.
    m_page->pageTabs().insertTab(at, tab, true);
    m_page->pageTabs().recordChildOpen(opener, address, tab);
    if (!handed || !tab->controller()->tookNewWindow())
        m_page->loadInTab(tab, address);
    if (authPopup)
        followAuthPopup(tab);
    emit m_signals.ordinaryTabsChanged();
    return tab;
}

void PagePopups::openOAuthPopupForTab(BrowserTab *opener, const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!mounted() || !opener || tabs()->indexOf(opener) < 0 || !webview::UrlRules::isWebScheme(url)) {
        qCInfo(lcBrowser) << "[OAuth] not a web address for a sign-in pop-up; ignored";
        return;
    }
    const QUrl target =
        webview::UrlRules::sanitizeOAuthUrlForPrivacy(url, m_signInHint ? m_signInHint() : QString());
    openWindowChild(opener, target, true);
}

void PagePopups::followAuthPopup(BrowserTab *popup)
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

void PagePopups::maybeCompleteOAuthPopup(BrowserTab *tab, const QUrl &url, bool force)
{
    if (!mounted() || !tab)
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
        if (!mounted())
            return;
        const int index = tabs()->indexOfId(popupId);
        if (index < 0)
            return;
        m_page->closeTab(index);
        const int opener = tabs()->indexOfId(openerId);
        if (opener >= 0)
            m_page->switchTab(opener);
    });
}

void PagePopups::addPendingAuthFlow(const QString &prefix, AuthWaiter waiter)
{
    if (prefix.isEmpty() || !waiter || !mounted())
        return;
    m_authFlows.append({prefix, std::move(waiter), {}, m_nextAuthFlowId++});
}

quint64 PagePopups::addPendingAuthFlow(const QString &prefix, AuthWaiter waiter, const QString &tabId)
{
    if (prefix.isEmpty() || !waiter || !mounted())
        return 0;
    const quint64 id = m_nextAuthFlowId++;
    m_authFlows.append({prefix, std::move(waiter), tabId, id});
    return id;
}

void PagePopups::removePendingAuthFlow(quint64 id)
{
    m_authFlows.removeIf([id](const AuthFlow &flow) { return flow.id == id; });
}

bool PagePopups::takeAuthFlow(const QUrl &url, BrowserTab *tab)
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
                if (mounted() && tab)
                    m_page->closeTab(tabs()->indexOf(tab));
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

} // namespace corvane::browser
