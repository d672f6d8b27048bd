// The browser page's link to its extension runtime: ExtensionRuntime does the work, the page lends
// it its signals and the page operations it needs.
#include "browser/platformbrowserpagestate.h"

#include "browser/browsertab.h"
#include "browser/extensionpopup.h"

namespace corvane::browser {

using filtering::UserScript;
using webview::IWebViewController;

// What the runtime may do on the page: only these calls of its public face, and the view factory.
class PlatformBrowserPageState::RuntimePage final : public ExtensionRuntime::Page {
public:
    // Holds the page by reference without owning it, so it may be used only while the page lives;
    // dispose() detaches the page from the runtime before the page's members go.
    explicit RuntimePage(PlatformBrowserPageState &page) : m_page(page) {}
    bool isMounted() const override { return m_page.isMounted(); }
    TabListModel *tabs() const override { return m_page.tabs(); }
    int currentIndex() const override { return m_page.currentIndex(); }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    BrowserTab *addNewTab(const QString &url) override { return m_page.addNewTab(url); }
    BrowserTab *openChildTab(const QString &address, BrowserTab *opener, bool foreground) override
    {
        return m_page.openChildTab(address, opener, foreground);
    }
    BrowserTab *openChildFromActiveTab(const QString &url) override { return m_page.openChildFromActiveTab(url); }
    void openOAuthPopupForTab(BrowserTab *opener, const QString &address) override { m_page.m_popups->openOAuthPopupForTab(opener, address); }
    // The waiter is moved on, not copied. The number returned is what removePendingAuthFlow()
    // takes to withdraw the flow again.
    quint64 addPendingAuthFlow(const QString &prefix, AuthWaiter waiter, const QString &tabId) override
    {
        return m_page.m_popups->addPendingAuthFlow(prefix, std::move(waiter), tabId);
    }
    void removePendingAuthFlow(quint64 id) override { m_page.m_popups->removePendingAuthFlow(id); }
    void countBlockedPopup() override { m_page.countBlockedPopup(); }
    bool hadRecentUserGesture(const QString &tabId, int windowMs) const override
    {
        return m_page.hadRecentUserGesture(tabId, windowMs);
    }
    // A static check: it works from the tab and address alone and needs no ad blocking object on
    // the page.
    bool isVerificationSafeForTab(const BrowserTab *tab, const QUrl &url) const override
    {
        return PageAdBlocking::isVerificationSafeForTab(tab, url);
    }
    QFuture<bool> safeRunJS(IWebViewController *controller, const QString &script, const QString &tag,
                            webview::ScriptWorld world) override
    {
        return m_page.safeRunJS(controller, script, tag, world);
    }
    // False when the page was given an empty factory. Ask this before makeView(), since calling an
    // empty std::function throws.
    bool makesViews() const override { return bool(m_page.m_factory); }
    IWebViewController *makeView(BrowserTab *holder) override { return m_page.m_factory(holder); }
    // The page is passed twice, the last time as the popup's parent. That parent is how dispose()
    // tells this page's popup from another's.
    ExtensionPopup *makePopup(const UserScript &entry, const QString &pagePath, const QString &seed,
                              IWebViewController *view) override
    {
        return new ExtensionPopup(&m_page, entry, pagePath, seed, view, &m_page);
    }

private:
    PlatformBrowserPageState &m_page;
};

// With null the page makes a runtime of its own and m_ownExt keeps it alive; a runtime passed in
// stays its owner's and must outlive the page's use of it. Either way m_ext is the plain pointer
// that the rest of the page calls through.
void PlatformBrowserPageState::useExtensionRuntime(ExtensionRuntime *extensions)
{
    if (!extensions) {
        m_ownExt = std::make_unique<ExtensionRuntime>(this);
        extensions = m_ownExt.get();
    }
    m_ext = extensions;
}

// Needs m_ext, so useExtensionRuntime() has to run first. The runtime takes ownership of the
// adapter and gets the page itself alongside it; detachPage() in dispose() is the counterpart.
void PlatformBrowserPageState::attachToExtensionRuntime()
{
    m_ext->attachPage(std::make_unique<RuntimePage>(*this), *this);
}

} // namespace corvane::browser
