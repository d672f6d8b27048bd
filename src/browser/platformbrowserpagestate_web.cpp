// The web view host's share of the browser page: the user's gestures, and the link to the page's
// pop-ups (PagePopups does their work).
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

// Borrowed: the tracker must outlive its use here, or be replaced by null, which brings back the
// page's own. Marks are not carried over, so a gesture noted in one tracker is unknown to the
// other.
void PlatformBrowserPageState::setGestureTracker(webview::UserGestureTracker *tracker)
{
    m_gestures = tracker;
}

// Chosen anew at each call, with a tracker that was set taking precedence over the page's own.
webview::UserGestureTracker &PlatformBrowserPageState::gestures() const
{
    if (m_gestures)
        return *m_gestures;
    // The own tracker is created on first need, which may be inside the const
    // hadRecentUserGesture; hence the cast.
    auto *self = const_cast<PlatformBrowserPageState *>(this);
    if (!self->m_ownGestures)
        self->m_ownGestures = std::make_unique<webview::UserGestureTracker>();
    // Kept for the page's lifetime, so a later question finds the marks made earlier.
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

// Asks the same tracker that the mark calls write to, under the same tab id.
bool PlatformBrowserPageState::hadRecentUserGesture(const QString &tabId, int windowMs) const
{
    return gestures().hadRecentUserGesture(tabId, windowMs);
}

class PlatformBrowserPageState::PopupsPage final : public PagePopups::Page {
public:
    explicit PopupsPage(PlatformBrowserPageState &page) : m_page(page) {}
    bool isMounted() const override { return m_page.isMounted(); }
    PageTabs &pageTabs() const override { return *m_page.m_tabsOwner; }
    // Uses the page's own forwards here, not m_nav or m_tabsOwner directly.
    void loadInTab(BrowserTab *tab, const QString &url) override { m_page.loadInTab(tab, url); }
    void switchTab(int index) override { m_page.switchTab(index); }
    void closeTab(int index) override { m_page.closeTab(index); }
    void handleExternalLink(const QUrl &url) override { m_page.handleExternalLink(url); }
    void countBlockedPopup() override { m_page.countBlockedPopup(); }
    bool hadRecentUserGesture(const QString &tabId) const override { return m_page.hadRecentUserGesture(tabId); }

private:
    PlatformBrowserPageState &m_page;
};

void PlatformBrowserPageState::makePagePopups()
{
    // ensureController's navigation delegate asks m_popups about each main-frame load, so this
    // must run before a view navigates.
    m_popups = std::make_unique<PagePopups>(std::make_unique<PopupsPage>(*this), *this, this);
}

} // namespace corvane::browser
