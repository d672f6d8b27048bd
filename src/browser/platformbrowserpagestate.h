#pragma once

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/pageadblocking.h"
#include "browser/pageextensions.h"
#include "browser/pagelibrary.h"
#include "browser/pagemedia.h"
#include "browser/pageneighbours.h"
#include "browser/pagenavigation.h"
#include "browser/pagepopups.h"
#include "browser/pagetabs.h"
#include "browser/pagetools.h"
#include "browser/tablistmodel.h"
#include "filtering/userscript.h"
#include "platform/required.h"
#include "webview/iwebviewcontroller.h"
#include "webview/usergesturetracker.h"

#include <QFuture>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include <functional>
#include <memory>

namespace corvane::webview {
class WebViewHost;
}

namespace corvane::browser {

// The browser page's one state object. The page's work belongs to its owners, each of one job,
// which QML and callers reach through it: the tabs (pageTabs), navigation, the page tools, the
// media, the library operations, the extension installs, the profile's extension runtime, ad
// blocking and the pop-ups. What stays here is what ties them together: a tab's view made and
// handed to each owner, the active tab's loading state, the user-gesture record and the desktop
// commands of the page. Web views come from the factory the composition root hands in (the web view host in the
// program, fakes in tests). Its signals are BrowserPageSignals, emitted by the owners it is made of.
class PlatformBrowserPageState : public BrowserPageSignals {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root")
    Q_PROPERTY(corvane::browser::PageTabs *pageTabs READ pageTabs CONSTANT)
    Q_PROPERTY(corvane::browser::PageNavigation *navigation READ navigation CONSTANT)
    Q_PROPERTY(corvane::browser::PageTools *pageTools READ pageTools CONSTANT)
    Q_PROPERTY(corvane::browser::PageMedia *media READ media CONSTANT)
    Q_PROPERTY(corvane::browser::PageLibrary *pageLibrary READ pageLibrary CONSTANT)
    // The extension installs and the profile's extension runtime (their types live above the browser).
    Q_PROPERTY(corvane::browser::ExtensionInstallsView *extensionInstalls READ extensionInstallsView CONSTANT)
    Q_PROPERTY(corvane::browser::ExtensionRuntimeView *extensionRuntime READ extensionRuntimeView CONSTANT)
    Q_PROPERTY(corvane::browser::PageAdBlocking *adBlocking READ adBlocking CONSTANT)
    Q_PROPERTY(corvane::browser::TabListModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(corvane::browser::BrowserTab *activeTab READ activeTab NOTIFY currentIndexChanged)
    Q_PROPERTY(bool privateTabActive READ privateTabActive NOTIFY currentIndexChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int blockedPopupCount READ blockedPopupCount NOTIFY blockedCountsChanged)
    Q_PROPERTY(int blockedAdCount READ blockedAdCount NOTIFY blockedCountsChanged)
    Q_PROPERTY(bool currentBookmarked READ currentBookmarked NOTIFY currentBookmarkedChanged)
    Q_PROPERTY(bool mounted READ isMounted NOTIFY mountedChanged)
    Q_PROPERTY(corvane::browser::BrowsingLibrary *library READ library CONSTANT)
    // The extensions' background views, oldest spawn first: the page keeps each alive offstage.
    Q_PROPERTY(QList<QObject *> backgroundViews READ backgroundViews NOTIFY backgroundViewsChanged)
    // The extension popup shown over the page, or null.
    Q_PROPERTY(corvane::browser::ExtensionPopupView *extensionPopup READ extensionPopupView NOTIFY extensionPopupChanged)
public:
    using ControllerFactory = std::function<webview::IWebViewController *(BrowserTab *tab)>;
    using StoredTab = PageTabs::StoredTab;

    // What the browser page is opened with.
    struct PageArgs {
        QString initialUrl;
        QString signInCaptureDomain; // set when the page was opened only to sign in to a site
        QString imageSearchUploadPath;
        bool openAsPrivate = false;
        QStringList failedLinks;
    };

    // The page works with the profile's extension runtime (the composition root makes the one of
    // the program), which outlives it.
    PlatformBrowserPageState(BrowsingLibrary *library, ControllerFactory factory, PageExtensions &extensions,
                             PageNeighbours neighbours, QObject *parent = nullptr);
    // The factory of the program: each tab's view made by the web view host, private tabs in the
    // off-the-record profile.
    static ControllerFactory webViewFactory(webview::WebViewHost *host);
    ~PlatformBrowserPageState() override;
    // Start of destruction: nothing the page started may touch it from here on.
    void dispose();

    PageTabs *pageTabs() const { return m_tabsOwner.get(); }
    PageNavigation *navigation() const { return m_nav.get(); }
    PageTools *pageTools() const { return m_tools.get(); }
    PageMedia *media() const { return m_mediaOwner.get(); }
    PageLibrary *pageLibrary() const { return m_libraryOwner.get(); }
    // The page's extension installs and the runtime, as the page drives them (extensions/pageaccess.h
    // gives their own types).
    PageInstalls &extensionInstalls() const { return *m_installs; }
    PageExtensions &extensions() const { return *m_ext; }
    ExtensionInstallsView *extensionInstallsView() const { return m_installs->viewObject(); }
    ExtensionRuntimeView *extensionRuntimeView() const { return m_ext->viewObject(); }
    PageAdBlocking *adBlocking() const { return m_adBlock.get(); }
    PagePopups *popups() const { return m_popups.get(); }

    TabListModel *tabs() const { return m_tabsOwner->tabs(); }
    int currentIndex() const { return m_tabsOwner->currentIndex(); }
    BrowserTab *activeTab() const { return m_tabsOwner->activeTab(); }
    bool privateTabActive() const { return m_tabsOwner->privateTabActive(); }
    bool isLoading() const { return m_nav->isLoading(); }
    double progress() const { return m_nav->progress(); }
    int blockedPopupCount() const { return m_blockedPopups; }
    int blockedAdCount() const { return m_blockedAds; }
    void countBlockedPopup();
    void countBlockedAd();
    bool currentBookmarked() const { return m_libraryOwner->currentBookmarked(); }
    bool isMounted() const { return m_mounted; }
    BrowsingLibrary *library() const { return m_library; }
    QList<QObject *> backgroundViews() const { return m_ext->backgroundViews(); }
    ExtensionPopupView *extensionPopupView() const { return m_ext->popupObject(); }

    // Opens the page's first tab from its arguments.
    void open(const PageArgs &args);
    QString signInCaptureDomain() const { return m_args.signInCaptureDomain; }
    QStringList failedLinks() const { return m_args.failedLinks; }

    // Runs a script; false (and a "[tag] …" line) when it failed. Never throws.
    QFuture<bool> safeRunJS(webview::IWebViewController *controller, const QString &script, const QString &tag,
                            webview::ScriptWorld world = webview::ScriptWorld::Main);

    // User gestures belong to the web view host's tracker, fed only by input that reached a tab's
    // view. A page made without one (tests over fake views) keeps a tracker of its own.
    void setGestureTracker(webview::UserGestureTracker *tracker) { m_gestures = tracker; }
    webview::UserGestureTracker &gestures() const;
    // A load the user started from the app for the tab: the navigation policy reads it; it is no
    // gesture on the page (no pop-up, no download).
    Q_INVOKABLE void markUserInitiatedLoad(const QString &tabId) { gestures().markUserInitiatedLoad(tabId); }
    // Real input reached the tab's view within the window.
    Q_INVOKABLE bool hadRecentUserGesture(const QString &tabId, int windowMs = 5000) const
    {
        return gestures().hadRecentUserGesture(tabId, windowMs);
    }

    // Desktop commands that the page serves itself; false for the ids it leaves to others.
    bool handleDesktopCommand(const QString &commandId);
    // The settings hub, after the current frame (settingsRequested).
    Q_INVOKABLE void openSettings();
    // The tab overview over this page: the view refreshes the active tab's thumbnail, then shows it.
    Q_INVOKABLE void showTabsOverview();

    // Called for every tab's web view once it is made (the page autofill attaches this way).
    using ControllerHook = std::function<void(BrowserTab *tab, webview::IWebViewController *controller)>;
    static void addControllerHook(ControllerHook hook);
    static void clearControllerHooks();
    // An extension's popup or options page inline over the page, through the page's neighbours.
    void openExtensionInlinePage(const filtering::UserScript &entry, bool popup);
    // The program's way of it: the page's extension runtime shows it.
    static void showInRuntime(PlatformBrowserPageState *page, const filtering::UserScript &entry, bool popup);

private:
    void ensureController(BrowserTab *tab);
    void watchController(BrowserTab *tab, webview::IWebViewController *controller);
    void followActiveTab();
    // A closed tab: what the page keeps per tab goes.
    void forgetTab(BrowserTab *tab);

    PageArgs m_args;
    BrowsingLibrary *m_library;
    ControllerFactory m_factory;
    bool m_mounted = true;
    int m_blockedPopups = 0;
    int m_blockedAds = 0;
    webview::UserGestureTracker *m_gestures = nullptr;
    mutable std::unique_ptr<webview::UserGestureTracker> m_ownGestures;
    // What each owner may do on the page: only these calls, lent through its Page.
    class TabsPage;
    class NavigationPage;
    class MediaPage;
    class LibraryPage;
    class ToolsPage;
    class PopupsPage;
    class RuntimePage;
    class InstallsPage;
    class AdBlockingPage;
    void makeOwners();
    std::unique_ptr<PageTabs> m_tabsOwner;
    std::unique_ptr<PageNavigation> m_nav;
    std::unique_ptr<PageMedia> m_mediaOwner;
    std::unique_ptr<PageLibrary> m_libraryOwner;
    std::unique_ptr<PageTools> m_tools;
    std::unique_ptr<PagePopups> m_popups;
    PageExtensions *m_ext;
    const PageNeighbours m_neighbours;
    // The installs call the runtime; the ad blocking hands it its rules.
    std::unique_ptr<PageInstalls> m_installs;
    std::unique_ptr<PageAdBlocking> m_adBlock;
};

} // namespace corvane::browser
