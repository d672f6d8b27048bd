// The browser page's owners and what each may do on the page: only the calls its Page lends.
#include "browser/platformbrowserpagestate.h"

#include "browser/lockedprivatetabs.h"

namespace corvane::browser {

using filtering::UserScript;
using webview::IWebViewController;

// PageTabs holds this object and sees only the interface, while the nested class may reach the
// page's private members. It looks up m_nav at each call and keeps no copy, so makeOwners can
// build it before the navigation exists. Until then, the calls that go through m_nav have nothing
// to reach.
class PlatformBrowserPageState::TabsPage final : public PageTabs::Page {
public:
    explicit TabsPage(PlatformBrowserPageState &page)
        : m_page(page)
    {
    }
    bool isMounted() const override { return m_page.isMounted(); }
    void ensureController(BrowserTab *tab) override { m_page.ensureController(tab); }
    void loadInTab(BrowserTab *tab, const QString &url) override { m_page.m_nav->loadInTab(tab, url); }
    void followActiveTab() override { m_page.followActiveTab(); }
    // The tab that the navigation was last told to follow. It can lag behind activeTab() until the
    // page's followActiveTab has run.
    BrowserTab *followedTab() const override { return m_page.m_nav->followedTab(); }
    void markUserInitiatedLoad(const QString &tabId) override { m_page.markUserInitiatedLoad(tabId); }
    QString homePage() const override { return m_page.m_nav->engine().homePage; }
    void handleExternalLink(const QUrl &url) override { m_page.m_nav->handleExternalLink(url); }
    // Passes to the page's forgetTab, which reads the tab's id, so the tab must still be alive
    // here.
    void forgetTab(BrowserTab *tab) override { m_page.forgetTab(tab); }
    // The record is kept per page: the page object is the key.
    void keepPrivateTabs(const QList<storage::KeptPrivateTabs::Tab> &tabs) override
    {
        m_page.m_neighbours.privateTabs.setOpenTabs(&m_page, tabs);
    }

private:
    // Borrowed, not owned: the adapter belongs to the owner it was handed to, and the page must
    // outlive both.
    PlatformBrowserPageState &m_page;
};

// Navigation and tabs need each other: this class opens tabs through m_tabsOwner, and TabsPage
// loads addresses through m_nav. Passing through the page at call time spares either owner a
// pointer to the other.
class PlatformBrowserPageState::NavigationPage final : public PageNavigation::Page {
public:
    explicit NavigationPage(PlatformBrowserPageState &page)
        : m_page(page)
    {
    }
    bool isMounted() const override { return m_page.isMounted(); }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    void ensureController(BrowserTab *tab) override { m_page.ensureController(tab); }
    // The new tab's pointer is dropped here; RuntimePage lends the same call with its result.
    void addNewTab(const QString &url) override { m_page.m_tabsOwner->addNewTab(url); }
    QString signInCaptureDomain() const override { return m_page.m_args.signInCaptureDomain; }

private:
    PlatformBrowserPageState &m_page;
};

// Two reads and no action: the media can ask about the page through this class but not change its
// tabs.
class PlatformBrowserPageState::MediaPage final : public PageMedia::Page {
public:
    explicit MediaPage(PlatformBrowserPageState &page)
        : m_page(page)
    {
    }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    QStringList failedLinks() const override { return m_page.failedLinks(); }

private:
    PlatformBrowserPageState &m_page;
};

// Lends only questions about the active tab. The library itself reaches PageLibrary as a separate
// constructor argument in makeOwners.
class PlatformBrowserPageState::LibraryPage final : public PageLibrary::Page {
public:
    explicit LibraryPage(PlatformBrowserPageState &page)
        : m_page(page)
    {
    }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    bool privateTabActive() const override { return m_page.privateTabActive(); }

private:
    PlatformBrowserPageState &m_page;
};

class PlatformBrowserPageState::ToolsPage final : public PageTools::Page {
public:
    explicit ToolsPage(PlatformBrowserPageState &page)
        : m_page(page)
    {
    }
    bool isMounted() const override { return m_page.isMounted(); }
    TabListModel *tabs() const override { return m_page.tabs(); }
    int currentIndex() const override { return m_page.currentIndex(); }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    // Leaves the length of the time window to the page, while RuntimePage lets its caller choose
    // one.
    bool hadRecentUserGesture(const QString &tabId) const override { return m_page.hadRecentUserGesture(tabId); }
    QFuture<bool> safeRunJS(IWebViewController *controller, const QString &script, const QString &tag) override
    {
        // The future gives false for a null controller. It gives true for a script that ran
        // without yielding a value, so true does not mean that a result came back.
        return m_page.safeRunJS(controller, script, tag);
    }
    QString imageSearchUploadPath() const override { return m_page.m_args.imageSearchUploadPath; }
    QJsonArray history() const override { return m_page.m_library->history(); }

private:
    PlatformBrowserPageState &m_page;
};

// Besides single calls, this lends the whole PageTabs object, so the pop-ups can use its full
// public interface.
class PlatformBrowserPageState::PopupsPage final : public PagePopups::Page {
public:
    explicit PopupsPage(PlatformBrowserPageState &page)
        : m_page(page)
    {
    }
    bool isMounted() const override { return m_page.isMounted(); }
    // Dereferenced without a test: m_tabsOwner must exist by the first call, which holds because
    // makeOwners creates it first.
    PageTabs &pageTabs() const override { return *m_page.m_tabsOwner; }
    void loadInTab(BrowserTab *tab, const QString &url) override { m_page.m_nav->loadInTab(tab, url); }
    void switchTab(int index) override { m_page.m_tabsOwner->switchTab(index); }
    void closeTab(int index) override { m_page.m_tabsOwner->closeTab(index); }
    void handleExternalLink(const QUrl &url) override { m_page.m_nav->handleExternalLink(url); }
    void countBlockedPopup() override { m_page.countBlockedPopup(); }
    bool hadRecentUserGesture(const QString &tabId) const override { return m_page.hadRecentUserGesture(tabId); }

private:
    PlatformBrowserPageState &m_page;
};

// The widest of these adapters: the extension host gets tabs, pop-ups, scripts and views through
// it, and state() hands out the page itself. Code behind it is therefore not confined to the calls
// listed here.
class PlatformBrowserPageState::RuntimePage final : public ExtensionHostPage {
public:
    explicit RuntimePage(PlatformBrowserPageState &page)
        : m_page(page)
    {
    }
    bool isMounted() const override { return m_page.isMounted(); }
    PlatformBrowserPageState *state() override { return &m_page; }
    TabListModel *tabs() const override { return m_page.tabs(); }
    int currentIndex() const override { return m_page.currentIndex(); }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    BrowserTab *addNewTab(const QString &url) override { return m_page.m_tabsOwner->addNewTab(url); }
    BrowserTab *openChildTab(const QString &address, BrowserTab *opener, bool foreground) override
    {
        return m_page.m_tabsOwner->openChildTab(address, opener, foreground);
    }
    BrowserTab *openChildFromActiveTab(const QString &url) override { return m_page.m_tabsOwner->openChildFromActiveTab(url); }
    void openOAuthPopupForTab(BrowserTab *opener, const QString &address) override { m_page.m_popups->openOAuthPopupForTab(opener, address); }
    quint64 addPendingAuthFlow(const QString &prefix, AuthWaiter waiter, const QString &tabId) override
    {
        // The waiter is moved on, so it is empty in this function afterwards. The returned number
        // is what removePendingAuthFlow takes to withdraw the flow.
        return m_page.m_popups->addPendingAuthFlow(prefix, std::move(waiter), tabId);
    }
    void removePendingAuthFlow(quint64 id) override { m_page.m_popups->removePendingAuthFlow(id); }
    void countBlockedPopup() override { m_page.countBlockedPopup(); }
    bool hadRecentUserGesture(const QString &tabId, int windowMs) const override
    {
        return m_page.hadRecentUserGesture(tabId, windowMs);
    }
    bool isVerificationSafeForTab(const BrowserTab *tab, const QUrl &url) const override
    {
        // A static function of PageAdBlocking, so the answer needs neither m_adBlock nor the page.
        return PageAdBlocking::isVerificationSafeForTab(tab, url);
    }
    QFuture<bool> safeRunJS(IWebViewController *controller, const QString &script, const QString &tag,
                            webview::ScriptWorld world) override
    {
        return m_page.safeRunJS(controller, script, tag, world);
    }
    // Tells whether a factory is set at all. Ask this before makeView, which calls the factory
    // without testing it.
    bool makesViews() const override { return bool(m_page.m_factory); }
    // May still return null: the factory from webViewFactory does so once its host is gone. A view
    // made here also bypasses ensureController, so it has none of the channels, hooks or
    // navigation delegate set up there.
    IWebViewController *makeView(BrowserTab *holder) override { return m_page.m_factory(holder); }

private:
    PlatformBrowserPageState &m_page;
};

// Lends script runs, navigation and the opening of extension pages to the install flow, which
// m_ext creates in makeOwners.
class PlatformBrowserPageState::InstallsPage final : public ExtensionInstallsPage {
public:
    explicit InstallsPage(PlatformBrowserPageState &page)
        : m_page(page)
    {
    }
    bool isMounted() const override { return m_page.isMounted(); }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    void runScript(IWebViewController *view, const QString &script, const QString &tag, webview::ScriptWorld world) override
    {
        // The future is dropped because this interface returns nothing. A failing script is still
        // logged under its tag by safeRunJS.
        m_page.safeRunJS(view, script, tag, world);
    }
    void openChildFromActiveTab(const QString &url) override { m_page.m_tabsOwner->openChildFromActiveTab(url); }
    void navigateCurrentTab(const QString &url) override { m_page.m_nav->navigateCurrentTab(url); }
    void openExtensionInlinePage(const UserScript &entry, bool popup) override { m_page.openExtensionInlinePage(entry, popup); }

private:
    PlatformBrowserPageState &m_page;
};

// The blocker works on every tab, not only the active one, so it gets the tab list and runs
// scripts in whichever view it names.
class PlatformBrowserPageState::AdBlockingPage final : public PageAdBlocking::Page {
public:
    explicit AdBlockingPage(PlatformBrowserPageState &page)
        : m_page(page)
    {
    }
    bool isMounted() const override { return m_page.isMounted(); }
    TabListModel *tabs() const override { return m_page.tabs(); }
    void countBlockedAd() override { m_page.countBlockedAd(); }
    QFuture<bool> safeRunJS(IWebViewController *controller, const QString &script, const QString &tag,
                            webview::ScriptWorld world) override
    {
        return m_page.safeRunJS(controller, script, tag, world);
    }
    PageExtensions &extensions() const override { return *m_page.m_ext; }

private:
    PlatformBrowserPageState &m_page;
};

// m_ext and m_library must be set before this runs, since both are dereferenced here. Each owner
// takes its adapter by unique_ptr and may store it at once, but its constructor must not call
// through to an owner created further down: while PageTabs is being built, for example, m_nav is
// still null and loadInTab would fail.
void PlatformBrowserPageState::makeOwners()
{
    m_tabsOwner = std::make_unique<PageTabs>(std::make_unique<TabsPage>(*this), *this, this);
    m_nav = std::make_unique<PageNavigation>(std::make_unique<NavigationPage>(*this), *this, m_neighbours.launcher, m_neighbours.secrets, this);
    m_mediaOwner = std::make_unique<PageMedia>(std::make_unique<MediaPage>(*this), m_neighbours.videoPlaylists, *this, this);
    m_libraryOwner = std::make_unique<PageLibrary>(std::make_unique<LibraryPage>(*this), *m_library, *this, this);
    m_tools = std::make_unique<PageTools>(std::make_unique<ToolsPage>(*this), *this, m_neighbours.clipboard, this);
    m_popups = std::make_unique<PagePopups>(std::make_unique<PopupsPage>(*this), *this, this);
    m_installs = m_ext->makeInstalls(std::make_unique<InstallsPage>(*this), *this);
    m_adBlock = std::make_unique<PageAdBlocking>(std::make_unique<AdBlockingPage>(*this), *this, m_neighbours.adFilters, m_neighbours.adRequests, this);
    // Comes last because RuntimePage reaches into the tabs and pop-ups, and both exist by now.
    m_ext->attachPage(std::make_unique<RuntimePage>(*this), *this);
}

// Call this after the active tab has changed: the navigation is given activeTab() here, and the
// media can ask for it again through MediaPage.
void PlatformBrowserPageState::followActiveTab()
{
    // The media follow the new tab before its loading state shows.
    m_nav->followTab(activeTab());
    m_mediaOwner->followActiveTab();
    m_nav->showFollowed();
}

// Clears what four helpers keep about a closing tab. Three are given its id and the extensions the
// tab itself, so call this before the tab is deleted. A new helper that keeps records by tab needs
// a line here, or its entries outlive the tab.
void PlatformBrowserPageState::forgetTab(BrowserTab *tab)
{
    gestures().forgetTab(tab->id());
    m_ext->forgetTab(tab);
    m_adBlock->forgetTab(tab->id());
    m_popups->forgetTab(tab->id());
}

} // namespace corvane::browser
