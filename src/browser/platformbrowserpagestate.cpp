#include "browser/platformbrowserpagestate.h"

#include "browser/containerstoreservice.h"
#include "browser/extensionpopup.h"

#include "browser/browsertab.h"
#include "extensions/extensionserver.h"
#include "filtering/userscriptservice.h"
#include "browser/browsinglibrary.h"
#include "browser/lockedprivatetabs.h"
#include "browser/logging.h"
#include "browser/tablistmodel.h"
#include "i18n/downloadpagestrings.h"
#include "platform/clock.h"
#include "settings/browserprefs.h"
#include "webview/iwebviewcontroller.h"
#include "webview/cookiejar.h"
#include "webview/pagechannels.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webviewhost.h"

#include <QEvent>
#include <QRegularExpression>

#include <cmath>

namespace corvane::browser {

using webview::IWebViewController;

namespace {

struct LifecycleHooks {
    PlatformBrowserPageState::LifecycleHook started;
    PlatformBrowserPageState::LifecycleHook disposed;
};
LifecycleHooks &lifecycleHooks()
{
    static LifecycleHooks hooks;
    return hooks;
}

} // namespace

void PlatformBrowserPageState::setLifecycleHooks(LifecycleHook started, LifecycleHook disposed)
{
    lifecycleHooks() = {std::move(started), std::move(disposed)};
}

PlatformBrowserPageState::PlatformBrowserPageState(BrowsingLibrary *library, ControllerFactory factory,
                                                   ExtensionRuntime *extensions, QObject *parent)
    : BrowserPageSignals(parent)
    , m_library(library)
    , m_factory(std::move(factory))
{
    makePageTabs();
    makePageNavigation();
    makePageMedia();
    makePageTools();
    makePagePopups();
    useExtensionRuntime(extensions);
    makeExtensionInstalls();
    connect(m_library, &BrowsingLibrary::bookmarksChanged, this, &PlatformBrowserPageState::currentBookmarkedChanged);
    makePageAdBlocking();
    attachToExtensionRuntime();
    if (lifecycleHooks().started)
        lifecycleHooks().started(this);
}

PlatformBrowserPageState::ControllerFactory PlatformBrowserPageState::webViewFactory(webview::WebViewHost *host)
{
    return [host = QPointer<webview::WebViewHost>(host)](BrowserTab *tab) -> IWebViewController * {
        if (!host)
            return nullptr;
        return host->createController(tab->id(), tab->isIncognito(), tab);
    };
}

PlatformBrowserPageState::~PlatformBrowserPageState()
{
    dispose();
}

void PlatformBrowserPageState::dispose()
{
    if (!m_mounted)
        return;
    // The private tabs open now stay behind the locked folder (while that is on).
    LockedPrivateTabs::instance().pageClosed(this);
    if (m_ext->extensionPopup() && m_ext->extensionPopup()->parent() == this)
        m_ext->closeExtensionPopup();
    m_mounted = false;
    m_popups->dispose();
    // The runtime serves other pages on: what it kept for this page's tabs goes.
    if (m_ext->attachedPageCount() > 1) {
        for (BrowserTab *tab : tabs()->tabs())
            m_ext->forgetTab(tab);
    }
    m_ext->detachPage(*this);
    if (lifecycleHooks().disposed)
        lifecycleHooks().disposed(this);
    m_installs->dispose();
    m_tools->dispose();
    emit mountedChanged();
}

void PlatformBrowserPageState::open(const PageArgs &args)
{
    m_args = args;
    addNewTab(args.initialUrl, args.openAsPrivate);
}

QString PlatformBrowserPageState::signInCompletionText() const
{
    return QStringLiteral("Done — I'm signed in to ") + i18n::AuthCookieStrings::platformDisplay(m_args.signInCaptureDomain);
}

void PlatformBrowserPageState::captureSignInCookiesAndPop()
{
    captureAttempt(1);
}

void PlatformBrowserPageState::captureAttempt(int attempt)
{
    const QString key = m_args.signInCaptureDomain;
    BrowserTab *tab = activeTab();
    if (key.isEmpty() || !tab || !tab->controller()) {
        qCInfo(lcBrowser).noquote() << "[SIGN-IN CAPTURE] nothing to capture (no key or no tab)";
        emit routePopRequested({});
        return;
    }
    QPointer<PlatformBrowserPageState> self(this);
    auto task = webview::CookieJar::captureFromController(tab->controller(), key);
    task.then([self, attempt, key](const std::optional<QString> &header) {
        if (!self || !self->m_mounted)
            return;
        if (header) {
            qCInfo(lcBrowser).noquote() << "[SIGN-IN CAPTURE] captured" << key << "cookies on attempt" << attempt;
            emit self->routePopRequested(*header);
        } else if (attempt == 1) {
            qCInfo(lcBrowser).noquote() << "[SIGN-IN CAPTURE] nothing yet for" << key << "; trying once more";
            platform::Clock::instance().singleShot(600, self, [self] {
                if (self)
                    self->captureAttempt(2);
            });
        } else {
            qCInfo(lcBrowser).noquote() << "[SIGN-IN CAPTURE] no session for" << key;
            emit self->routePopRequested({});
        }
    });
}

void PlatformBrowserPageState::countBlockedPopup()
{
    ++m_blockedPopups;
    emit blockedCountsChanged();
}

void PlatformBrowserPageState::countBlockedAd()
{
    ++m_blockedAds;
    emit blockedCountsChanged();
}

bool PlatformBrowserPageState::currentBookmarked() const
{
    const BrowserTab *tab = activeTab();
    return tab && m_library->isBookmarked(tab->url());
}

// ---- Tabs (PageTabs)

// What the tabs may do on the page: give a tab its view and load it, follow the active tab, and
// forget what the page kept for a closed tab.
class PlatformBrowserPageState::TabsPage final : public PageTabs::Page {
public:
    explicit TabsPage(PlatformBrowserPageState &page) : m_page(page) {}
    bool isMounted() const override { return m_page.isMounted(); }
    void ensureController(BrowserTab *tab) override { m_page.ensureController(tab); }
    void loadInTab(BrowserTab *tab, const QString &url) override { m_page.loadInTab(tab, url); }
    void followActiveTab() override { m_page.followActiveTab(); }
    BrowserTab *followedTab() const override { return m_page.m_nav->followedTab(); }
    void markUserInitiatedLoad(const QString &tabId) override { m_page.markUserInitiatedLoad(tabId); }
    QString homePage() const override { return m_page.engine().homePage; }
    void handleExternalLink(const QUrl &url) override { m_page.handleExternalLink(url); }
    void forgetTab(BrowserTab *tab) override { m_page.forgetTab(tab); }

private:
    PlatformBrowserPageState &m_page;
};

void PlatformBrowserPageState::makePageTabs()
{
    m_tabsOwner = std::make_unique<PageTabs>(std::make_unique<TabsPage>(*this), *this, this);
}

void PlatformBrowserPageState::forgetTab(BrowserTab *tab)
{
    gestures().forgetTab(tab->id());
    m_ext->forgetTab(tab);
    m_adBlock->forgetTab(tab->id());
    m_popups->forgetTab(tab->id());
}

BrowserTab *PlatformBrowserPageState::addNewTab(const QString &initialUrl, bool isIncognito)
{
    return m_tabsOwner->addNewTab(initialUrl, isIncognito);
}

BrowserTab *PlatformBrowserPageState::openChildTab(const QString &address, BrowserTab *opener, bool foreground)
{
    return m_tabsOwner->openChildTab(address, opener, foreground);
}

BrowserTab *PlatformBrowserPageState::openChildFromActiveTab(const QString &url)
{
    return m_tabsOwner->openChildFromActiveTab(url);
}

void PlatformBrowserPageState::closeTab(int index) { m_tabsOwner->closeTab(index); }

void PlatformBrowserPageState::switchTab(int index) { m_tabsOwner->switchTab(index); }

void PlatformBrowserPageState::reorderDesktopTab(int from, int to) { m_tabsOwner->reorderDesktopTab(from, to); }

BrowserTab *PlatformBrowserPageState::reopenClosedTab() { return m_tabsOwner->reopenClosedTab(); }

QList<PlatformBrowserPageState::StoredTab> PlatformBrowserPageState::ordinaryTabs() const
{
    return m_tabsOwner->ordinaryTabs();
}

int PlatformBrowserPageState::ordinaryCurrentIndex() const { return m_tabsOwner->ordinaryCurrentIndex(); }

void PlatformBrowserPageState::restoreTabs(const QList<StoredTab> &tabs, int currentIndex, bool loadCurrent)
{
    m_tabsOwner->restoreTabs(tabs, currentIndex, loadCurrent);
}

// ---- Navigation (PageNavigation)

// What navigation may do on the page: these calls of its face and the sign-in it was opened for.
class PlatformBrowserPageState::NavigationPage final : public PageNavigation::Page {
public:
    explicit NavigationPage(PlatformBrowserPageState &page) : m_page(page) {}
    bool isMounted() const override { return m_page.isMounted(); }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    void ensureController(BrowserTab *tab) override { m_page.ensureController(tab); }
    void addNewTab(const QString &url) override { m_page.addNewTab(url); }
    QString signInCaptureDomain() const override { return m_page.m_args.signInCaptureDomain; }
    void captureSignInCookiesAndPop() override { m_page.captureSignInCookiesAndPop(); }

private:
    PlatformBrowserPageState &m_page;
};

void PlatformBrowserPageState::makePageNavigation()
{
    m_nav = std::make_unique<PageNavigation>(std::make_unique<NavigationPage>(*this), *this, this);
}

void PlatformBrowserPageState::applyLiveZoom(int percent) { m_nav->applyLiveZoom(percent); }

QString PlatformBrowserPageState::toNavigableUrl(const QString &text) const { return m_nav->toNavigableUrl(text); }

void PlatformBrowserPageState::loadInTab(BrowserTab *tab, const QString &url) { m_nav->loadInTab(tab, url); }

void PlatformBrowserPageState::navigateCurrentTab(const QString &address) { m_nav->navigateCurrentTab(address); }

void PlatformBrowserPageState::reload() { m_nav->reload(); }

void PlatformBrowserPageState::goBack() { m_nav->goBack(); }

void PlatformBrowserPageState::goForward() { m_nav->goForward(); }

void PlatformBrowserPageState::goBackOrLeaveBrowser() { m_nav->goBackOrLeaveBrowser(); }

void PlatformBrowserPageState::handleExternalLink(const QUrl &url) { m_nav->handleExternalLink(url); }

void PlatformBrowserPageState::answerExternalLink(bool open) { m_nav->answerExternalLink(open); }

void PlatformBrowserPageState::followActiveTab()
{
    // The media follow the new tab before its loading state shows.
    m_nav->followTab(activeTab());
    followMediaTab();
    m_nav->showFollowed();
}

namespace {
std::vector<PlatformBrowserPageState::ControllerHook> &controllerHooks()
{
    static std::vector<PlatformBrowserPageState::ControllerHook> hooks;
    return hooks;
}
} // namespace

void PlatformBrowserPageState::addControllerHook(ControllerHook hook) { controllerHooks().push_back(std::move(hook)); }

void PlatformBrowserPageState::clearControllerHooks() { controllerHooks().clear(); }

void PlatformBrowserPageState::ensureController(BrowserTab *tab)
{
    if (tab->controller() || !m_factory)
        return;
    IWebViewController *controller = m_factory(tab);
    if (!controller)
        return;
    if (!controller->parent())
        controller->setParent(tab);
    // Gestures come from real input only; what a page reports on this channel proves nothing.
    controller->registerChannel(webview::PageChannels::UserGesture, [](const webview::ChannelMessage &) {});
    m_tools->connectPageTools(tab, controller);
    m_adBlock->connectTab(tab, controller);
    for (const ControllerHook &hook : controllerHooks())
        hook(tab, controller);
    // Sign-in flows waiting for their redirect see every navigation of the page's tabs first.
    controller->setNavigationDelegate(
        [this, tab = QPointer<BrowserTab>(tab), inner = controller->navigationDelegate()](const webview::NavigationRequest &r) {
            if (tab && r.isMainFrame && m_popups->takeAuthFlow(r.url, tab))
                return false;
            if (tab && r.isMainFrame && m_installs->interceptInstallAddress(tab, r.url))
                return false;
            if (tab) {
                if (const std::optional<bool> extension = m_ext->decideExtensionNavigation(tab, r))
                    return *extension;
            }
            const bool go = inner ? inner(r) : true;
            if (go && tab && r.isMainFrame)
                m_ext->prepareDocumentStart(tab, r.url);
            return go;
        });
    m_ext->connectPageScripts(tab, controller);
    m_ext->connectUserScriptChannel(tab, controller);
    m_ext->connectExtensionBridge(tab, controller);
    m_ext->connectExtensionPages(tab, controller);
    m_installs->connectExtensionInstalls(tab, controller);
    // The early bundle is in place before the tab's first document.
    m_ext->installExtensionEarlyScriptNative(tab);
    connect(controller, &IWebViewController::newWindowRequested, this,
            [this, tab = QPointer<BrowserTab>(tab)](const QUrl &url, bool engineUserInitiated) {
                if (tab && m_mounted)
                    m_popups->handleNewWindowRequest(tab, url, engineUserInitiated);
            });
    connect(controller, &IWebViewController::externalLinkRequested, this, [this](const QUrl &url) {
        if (m_mounted)
            handleExternalLink(url);
    });
    connect(controller, &IWebViewController::printRequested, this, [this, tab = QPointer<BrowserTab>(tab)] {
        if (tab && m_mounted)
            emit printRequested(tab);
    });
    connect(controller, &IWebViewController::windowCloseRequested, this, [this, tab = QPointer<BrowserTab>(tab)] {
        if (!tab || !m_mounted)
            return;
        if (m_popups->isAuthPopup(tab->id()))
            m_popups->maybeCompleteOAuthPopup(tab, QUrl(tab->url()), true);
        else if (!tab->openerTabId().isEmpty())
            closeTab(tabs()->indexOf(tab)); // only a window a script opened may close itself
    });
    // The page rules and the hiding style follow every finished load.
    connect(controller, &IWebViewController::pageFinished, this,
            [this, view = QPointer<IWebViewController>(controller)](const QUrl &, bool) {
                if (view)
                    m_adBlock->applyAdBlocking(view);
            });
    connect(tab, &BrowserTab::pageFinished, this, [this, tab](const QString &url, const QString &title, bool ok) {
        if (ok)
            m_library->recordVisit(url, title, tab->isIncognito());
        if (!tab->isIncognito())
            emit ordinaryTabsChanged();
    });
    tab->setController(controller);
}

QFuture<bool> PlatformBrowserPageState::safeRunJS(IWebViewController *controller, const QString &script,
                                                  const QString &tag, webview::ScriptWorld world)
{
    if (!controller)
        return QtFuture::makeReadyFuture(false);
    return controller->runScript(script, world).then(this, [tag](const webview::ScriptResult &result) {
        // A script whose value is empty is not a failure of the script; a view that is gone is expected.
        if (!result.ok && !result.error.isEmpty() && result.error != QLatin1StringView("the web view is gone")
            && result.error != QLatin1StringView("the script gave no value") && result.error != QLatin1StringView("no result"))
            qCWarning(lcBrowser).noquote() << QLatin1Char('[') + tag + QLatin1Char(']') << result.error;
        return result.ok || result.error == QLatin1StringView("the script gave no value")
            || result.error == QLatin1StringView("no result");
    });
}

void PlatformBrowserPageState::addBookmark()
{
    BrowserTab *tab = activeTab();
    if (!tab)
        return;
    switch (m_library->addBookmark(tab->url(), tab->title(), tab->isIncognito())) {
    case BrowsingLibrary::BookmarkResult::Added:
        emit messageRequested(QStringLiteral("bookmark_added"), QStringLiteral("Bookmark added"), 2000);
        break;
    case BrowsingLibrary::BookmarkResult::AlreadyBookmarked:
        emit messageRequested(QStringLiteral("already_bookmarked"), QStringLiteral("Already bookmarked"), 2000);
        break;
    case BrowsingLibrary::BookmarkResult::RefusedPrivate:
        emit messageRequested(QStringLiteral("bookmarks_disabled_incognito"),
                              QStringLiteral("Bookmarks are disabled in private tabs"), 2000);
        break;
    case BrowsingLibrary::BookmarkResult::Invalid:
        break;
    }
}

void PlatformBrowserPageState::toggleCurrentBookmark()
{
    BrowserTab *tab = activeTab();
    if (!tab)
        return;
    if (!m_library->removeBookmark(tab->url()))
        addBookmark();
}

void PlatformBrowserPageState::saveLinkForLater(const QString &url, const QString &text)
{
    if (privateTabActive()) {
        emit messageRequested(QStringLiteral("bookmarks_disabled_incognito"),
                              QStringLiteral("Bookmarks are disabled in private tabs"), 2000);
        return;
    }
    if (m_library->saveLinkForLater(url, text, false))
        emit messageRequested(QStringLiteral("link_saved"), QStringLiteral("Link saved"), 2000);
}

bool PlatformBrowserPageState::handleDesktopCommand(const QString &id)
{
    if (!m_mounted)
        return false;
    const int count = tabs()->count();
    if (id == QLatin1StringView("new_tab")) {
        addNewTab(QStringLiteral("about:blank"));
    } else if (id == QLatin1StringView("new_incognito_tab")) {
        addNewTab({}, true);
    } else if (id == QLatin1StringView("reopen_closed_tab")) {
        reopenClosedTab();
    } else if (id == QLatin1StringView("close_tab")) {
        closeTab(currentIndex());
    } else if (id == QLatin1StringView("next_tab")) {
        if (count > 0)
            switchTab((currentIndex() + 1) % count);
    } else if (id == QLatin1StringView("previous_tab")) {
        if (count > 0)
            switchTab((currentIndex() - 1 + count) % count);
    } else if (id == QLatin1StringView("select_last_tab")) {
        switchTab(count - 1);
    } else if (id.startsWith(QLatin1StringView("select_tab_"))) {
        bool ok = false;
        const int n = id.mid(11).toInt(&ok);
        if (!ok)
            return false;
        switchTab(n - 1);
    } else if (id == QLatin1StringView("focus_address")) {
        emit focusAddressRequested();
    } else if (id == QLatin1StringView("reload_page")) {
        reload();
    } else if (id == QLatin1StringView("find_in_page")) {
        setFindBarVisible(true);
    } else if (id == QLatin1StringView("back")) {
        goBack();
    } else if (id == QLatin1StringView("forward")) {
        goForward();
    } else if (id == QLatin1StringView("bookmark_page")) {
        addBookmark();
    } else if (id == QLatin1StringView("downloads")) {
        emit downloadsPopoverRequested(false);
    } else if (id == QLatin1StringView("settings")) {
        openSettings();
    } else {
        return false;
    }
    return true;
}

} // namespace corvane::browser
