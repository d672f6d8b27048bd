#pragma once

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"

#include <functional>
#include <vector>

#include "browser/browsinglibrary.h"
#include "browser/extensionruntime.h"
#include "browser/pageadblocking.h"
#include "browser/pageextensioninstalls.h"
#include "browser/pagemedia.h"
#include "browser/pagepopups.h"
#include "browser/pagenavigation.h"
#include "browser/pagetabs.h"
#include "browser/pagetools.h"
#include "browser/tablistmodel.h"
#include "filtering/userscript.h"
#include "webview/iwebviewcontroller.h"
#include "media/pagedownloadcoordinator.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "webview/urlrules.h"
#include "webview/usergesturetracker.h"

#include <QFuture>
#include <QJsonObject>
#include <QCoroTask>
#include <QJsonValue>
#include <QVariantList>
#include <QVariantMap>
#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include "filtering/extensionpermissionpreview.h"
#include "filtering/userscriptservice.h"
#include <QPromise>
#include "settings/settingsenums.h"
#include <QHash>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::webview {
class WebViewHost;
class CookieMirror;
}

namespace corvane::browser {

class ExtensionPopup;
struct ContainerEvent;

// The browser page's one state object: its tabs and their lifecycle, the active tab's loading state,
// the user-gesture record and the library operations of the page. The page QML lays it out; the
// chrome, the main navigation and the page services call it. Web views come from the factory the
// composition root hands in (the web view host in the program, fakes in tests). Its signals are
// BrowserPageSignals, emitted by the owners it is made of.
class PlatformBrowserPageState : public BrowserPageSignals {
    Q_OBJECT
    Q_MOC_INCLUDE("browser/extensionpopup.h")
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root")
    Q_PROPERTY(corvane::browser::TabListModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(corvane::browser::BrowserTab *activeTab READ activeTab NOTIFY currentIndexChanged)
    Q_PROPERTY(bool privateTabActive READ privateTabActive NOTIFY currentIndexChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool findBarVisible READ findBarVisible WRITE setFindBarVisible NOTIFY findBarVisibleChanged)
    Q_PROPERTY(bool zoomBarVisible READ zoomBarVisible WRITE setZoomBarVisible NOTIFY zoomBarVisibleChanged)
    Q_PROPERTY(double swipeProgress READ swipeProgress NOTIFY swipeChanged)
    Q_PROPERTY(bool swipeFromLeft READ swipeFromLeft NOTIFY swipeChanged)
    Q_PROPERTY(int recentlyClosedCount READ recentlyClosedCount NOTIFY recentlyClosedChanged)
    Q_PROPERTY(int blockedPopupCount READ blockedPopupCount NOTIFY blockedCountsChanged)
    Q_PROPERTY(int blockedAdCount READ blockedAdCount NOTIFY blockedCountsChanged)
    Q_PROPERTY(bool currentBookmarked READ currentBookmarked NOTIFY currentBookmarkedChanged)
    Q_PROPERTY(bool mounted READ isMounted NOTIFY mountedChanged)
    Q_PROPERTY(corvane::browser::BrowsingLibrary *library READ library CONSTANT)
    Q_PROPERTY(corvane::media::PageDownloadCoordinator *mediaDownloads READ mediaDownloads NOTIFY mediaDownloadsChanged)
    Q_PROPERTY(bool adBlockEnabled READ adBlockEnabled NOTIFY adBlockEnabledChanged)
    Q_PROPERTY(QString externalLinkPrompt READ externalLinkPrompt NOTIFY externalLinkPromptChanged)
    // The extensions' background views, oldest spawn first: the page keeps each alive offstage.
    Q_PROPERTY(QList<QObject *> backgroundViews READ backgroundViews NOTIFY backgroundViewsChanged)
    // The extension popup shown over the page, or null.
    Q_PROPERTY(corvane::browser::ExtensionPopup *extensionPopup READ extensionPopup NOTIFY extensionPopupChanged)
    Q_PROPERTY(QVariantList installCards READ installCards NOTIFY installCardsChanged)
    Q_PROPERTY(QString installedPillText READ installedPillText NOTIFY installedPillChanged)
    Q_PROPERTY(QVariantMap storeBanner READ storeBanner NOTIFY storeBannerChanged)
    Q_PROPERTY(bool storeProgressShown READ storeProgressShown NOTIFY storeProgressChanged)
    Q_PROPERTY(double storeProgressFraction READ storeProgressFraction NOTIFY storeProgressChanged)
    Q_PROPERTY(QString storeProgressSizeLine READ storeProgressSizeLine NOTIFY storeProgressChanged)
    // Split view: the tab shown beside the active one (-1: none), and on which side.
    Q_PROPERTY(int splitPartnerIndex READ splitPartnerIndex NOTIFY splitChanged)
    Q_PROPERTY(bool splitPartnerOnLeft READ splitPartnerOnLeft NOTIFY splitChanged)
public:
    using ControllerFactory = std::function<webview::IWebViewController *(BrowserTab *tab)>;
    using EngineSource = PageNavigation::EngineSource;

    // What the browser page is opened with.
    struct PageArgs {
        QString initialUrl;
        QString signInCaptureDomain; // set when the page was opened only to sign in to a site
        QString imageSearchUploadPath;
        bool openAsPrivate = false;
        QStringList failedLinks;
    };

    // A tab as the tab store keeps it.
    using StoredTab = PageTabs::StoredTab;

    // The page works with the profile's extension runtime (the browser's install makes it); a page
    // made without one (tests of a single page) keeps a runtime of its own.
    PlatformBrowserPageState(BrowsingLibrary *library, ControllerFactory factory, ExtensionRuntime *extensions,
                             QObject *parent = nullptr);
    PlatformBrowserPageState(BrowsingLibrary *library, ControllerFactory factory, QObject *parent = nullptr)
        : PlatformBrowserPageState(library, std::move(factory), nullptr, parent)
    {
    }
    // The factory of the program: each tab's view made by the web view host, private tabs in the
    // off-the-record profile.
    static ControllerFactory webViewFactory(webview::WebViewHost *host);
    ~PlatformBrowserPageState() override;

    // The search engine of submissions and new tabs (the chosen engine of the browser preferences
    // when none is set).
    void setEngineSource(EngineSource source) { m_nav->setEngineSource(std::move(source)); }

    TabListModel *tabs() const { return m_tabsOwner->tabs(); }
    int currentIndex() const { return m_tabsOwner->currentIndex(); }
    BrowserTab *activeTab() const { return m_tabsOwner->activeTab(); }
    bool privateTabActive() const { return m_tabsOwner->privateTabActive(); }
    bool isLoading() const { return m_nav->isLoading(); }
    double progress() const { return m_nav->progress(); }
    bool findBarVisible() const { return m_nav->findBarVisible(); }
    void setFindBarVisible(bool visible) { m_nav->setFindBarVisible(visible); }
    bool zoomBarVisible() const { return m_nav->zoomBarVisible(); }
    void setZoomBarVisible(bool visible) { m_nav->setZoomBarVisible(visible); }
    int recentlyClosedCount() const { return m_tabsOwner->recentlyClosedCount(); }
    int blockedPopupCount() const { return m_blockedPopups; }
    int blockedAdCount() const { return m_blockedAds; }
    void countBlockedPopup();
    void countBlockedAd();
    bool currentBookmarked() const;
    bool isMounted() const { return m_mounted; }
    BrowsingLibrary *library() const { return m_library; }

    // Opens the page's first tab from its arguments.
    void open(const PageArgs &args);
    Q_INVOKABLE QString signInCaptureDomain() const { return m_args.signInCaptureDomain; }
    // The sign-in completion control's text: "Done — I'm signed in to " and the site's name.
    Q_INVOKABLE QString signInCompletionText() const;
    QStringList failedLinks() const { return m_args.failedLinks; }

    // Captures the sign-in cookies of the active tab for the capture domain (one retry after 600 ms)
    // and asks the route to pop with the Cookie header, or with nothing. Never throws.
    Q_INVOKABLE void captureSignInCookiesAndPop();
    // Sets the zoom style of the active page to percent / 100; failures are ignored.
    Q_INVOKABLE void applyLiveZoom(int percent);

    // Tab lifecycle (PageTabs).
    Q_INVOKABLE corvane::browser::BrowserTab *addNewTab(const QString &initialUrl = {}, bool isIncognito = false);
    Q_INVOKABLE corvane::browser::BrowserTab *openChildTab(const QString &address, corvane::browser::BrowserTab *opener,
                                                           bool foreground = true);
    Q_INVOKABLE corvane::browser::BrowserTab *openChildFromActiveTab(const QString &url);
    Q_INVOKABLE void closeTab(int index);
    Q_INVOKABLE void switchTab(int index);
    Q_INVOKABLE void reorderDesktopTab(int from, int to);
    Q_INVOKABLE corvane::browser::BrowserTab *reopenClosedTab();

    // Loading in the current tab (PageNavigation).
    Q_INVOKABLE QString toNavigableUrl(const QString &text) const;
    Q_INVOKABLE void navigateCurrentTab(const QString &address);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();
    Q_INVOKABLE void goBackOrLeaveBrowser();
    void setLoadingProgress(double fraction) { m_nav->setLoadingProgress(fraction); }
    // Runs a script; false (and a "[tag] …" line) when it failed. Never throws.
    QFuture<bool> safeRunJS(webview::IWebViewController *controller, const QString &script, const QString &tag,
                            webview::ScriptWorld world = webview::ScriptWorld::Main);

    // User gestures belong to the web view host's tracker, fed only by input that reached a tab's
    // view. A page made without one (tests over fake views) keeps a tracker of its own.
    void setGestureTracker(webview::UserGestureTracker *tracker);
    webview::UserGestureTracker &gestures() const;
    // A load the user started from the app for the tab: the navigation policy reads it; it is no
    // gesture on the page (no pop-up, no download).
    Q_INVOKABLE void markUserInitiatedLoad(const QString &tabId);
    // The user sent url from the address bar in this tab.
    void markTypedAddress(const QString &tabId, const QUrl &url);
    // Real input reached the tab's view within the window.
    Q_INVOKABLE bool hadRecentUserGesture(const QString &tabId, int windowMs = 5000) const;

    // ---- Pop-ups (PagePopups): windows pages open, sign-in pop-ups and the sign-in flows waiting
    // for a redirect in the page's tabs.
    PagePopups *popups() const { return m_popups.get(); }

    // Links for other programs: the prompt asks before the system opens them.
    QString externalLinkPrompt() const { return m_nav->externalLinkPrompt(); }
    void handleExternalLink(const QUrl &url);
    Q_INVOKABLE void answerExternalLink(bool open);

    // Library.
    Q_INVOKABLE void addBookmark();
    Q_INVOKABLE void toggleCurrentBookmark();
    Q_INVOKABLE void saveLinkForLater(const QString &url, const QString &text);

    // Desktop commands that the page serves itself; false for the ids it leaves to others.
    bool handleDesktopCommand(const QString &commandId);
    // The tab strip's context menu: "duplicate_tab", "split_left" and "split_right" (the tab beside
    // the active one on that side; the active tab's own menu pairs it with its neighbour) and
    // "close_split_view".
    Q_INVOKABLE void handleDesktopTabContextCommand(int index, const QString &command);
    Q_INVOKABLE corvane::browser::BrowserTab *duplicateTab(int index);
    int splitPartnerIndex() const;
    bool splitPartnerOnLeft() const { return m_tabsOwner->splitPartnerOnLeft(); }
    // Shows the tab at partnerIndex beside the active one; nothing for the active tab itself.
    Q_INVOKABLE void openSplitView(int partnerIndex, bool partnerOnLeft);
    Q_INVOKABLE void closeSplitView();
    // The desktop command: closes an open split view, else asks for the tab chooser.
    Q_INVOKABLE void splitWithNextTab();

    // The settings hub, after the current frame (settingsRequested).
    Q_INVOKABLE void openSettings();
    // The tab overview over this page: the view refreshes the active tab's thumbnail, then shows it.
    Q_INVOKABLE void showTabsOverview();

    // While the safety centre keeps private tabs locked: the open private tabs go to the locked
    // folder's record (they stay kept when the page goes); nothing is written while it is off.
    void persistLockedIncognitoTabs();

    // The tab store's view: the ordinary tabs in order, and the index of the active one among them
    // (-1 when the active tab is private or there is none).
    QList<StoredTab> ordinaryTabs() const;
    int ordinaryCurrentIndex() const;
    // Opens stored tabs (before any other tab) and makes currentIndex current, clamped. That tab loads
    // now unless loadCurrent is false (a caller about to open another tab over it): then it loads, like
    // the others, when it is first shown.
    void restoreTabs(const QList<StoredTab> &tabs, int currentIndex, bool loadCurrent = true);

    // Media detection and page downloads (the pill, the sheets), following the active tab. The
    // composition root hands one in; none leaves the page without them.
    void setMediaDownloads(media::PageDownloadCoordinator *coordinator);
    // Called for every tab's web view once it is made (the page autofill attaches this way).
    using ControllerHook = std::function<void(BrowserTab *tab, webview::IWebViewController *controller)>;
    static void addControllerHook(ControllerHook hook);
    static void clearControllerHooks();
    // Called when a page state has started (end of its constructor) and when it is disposed: the
    // desktop command routing registers and withdraws the page this way.
    using LifecycleHook = std::function<void(PlatformBrowserPageState *page)>;
    static void setLifecycleHooks(LifecycleHook started, LifecycleHook disposed);
    media::PageDownloadCoordinator *mediaDownloads() const;

    // ---- Media (PageMedia): the coordinator on the active tab and the pill's add-to-playlist.
    using VideoPlaylists = PageMedia::VideoPlaylists;
    static void setVideoPlaylists(VideoPlaylists playlists);
    // The pill's add-to-playlist: the active tab's address and title wait for the chooser
    // (playlistChooserRequested); with no web address the pill's error message shows.
    Q_INVOKABLE void pillAddToPlaylist();
    // The chooser's rows: {id, name} per playlist; its last row ("New playlist") is the view's.
    Q_INVOKABLE QVariantList playlistChoices() const;
    // The chooser's texts (the browser catalog's "vid_lp_" keys).
    Q_INVOKABLE static QString playlistText(const QString &key);
    // The chooser's answers: a playlist, or the name of a new one (a blank name makes nothing).
    Q_INVOKABLE void addPillVideoTo(const QString &playlistId);
    Q_INVOKABLE void addPillVideoToNewPlaylist(const QString &name);

    // Start of destruction: nothing the page started may touch it from here on.
    void dispose();

    // ---- Page tools (PageTools): the edge swipe, presses on links and images, the clipboard read,
    // the image-search upload, site permissions and the site information sheet.
    PageTools *pageTools() const { return m_tools.get(); }
    double swipeProgress() const { return m_tools->swipeProgress(); }
    bool swipeFromLeft() const { return m_tools->swipeFromLeft(); }
    Q_INVOKABLE void onWebAreaPointerDown(const QPointF &position, double paneWidth);
    Q_INVOKABLE void onWebAreaPointerMove(const QPointF &position);
    Q_INVOKABLE void onWebAreaPointerUp(const QPointF &position);
    Q_INVOKABLE void onWebAreaPointerCancel();
    Q_INVOKABLE void showLinkLongPressSheet(corvane::browser::BrowserTab *tab, const QString &url, const QString &text);
    Q_INVOKABLE void showImageLongPressSheet(corvane::browser::BrowserTab *tab, const QString &url, const QString &title);
    qint64 lastImageSheetMs() const { return m_tools->lastImageSheetMs(); }
    // A sheet's display form: past 60 characters, the first 57 and an ellipsis.
    Q_INVOKABLE static QString shortenForSheet(const QString &text);
    // The image search page for an image address (its host a service setting, "image_search").
    Q_INVOKABLE static QString imageSearchUrl(const QString &imageUrl);
    static QString imageSearchUploadScript(const QString &fileName, const QString &mimeType, const QByteArray &bytes);
    // Puts text on the clipboard and shows the message key for 2 s.
    Q_INVOKABLE void copyText(const QString &text, const QString &messageKey, const QString &fallback);
    Q_INVOKABLE void answerSitePermissionDialog(int id, bool allowed);
    int openPermissionDialogs() const { return m_tools->openPermissionDialogs(); }
    Q_INVOKABLE void showSiteInfoSheet();
    static QString aboutTextFromProbe(const webview::ScriptResult &result);
    static std::optional<QDateTime> lastVisitIn(const QJsonArray &history, const QString &host, const QString &url);
    // The history row's title for a last visit (an invalid one: not in the history).
    Q_INVOKABLE static QString formatLastVisited(const QDateTime &visit, const QDateTime &now);
    Q_INVOKABLE void confirmClearSiteCookies(const QString &displayHost);
    Q_INVOKABLE void clearSiteCookies();

    // ---- Content filtering (PageAdBlocking): the page rules and the hiding style in each page, and
    // the blocked-ad counter. The page's ad-blocking flag: either switch on.
    PageAdBlocking *adBlocking() const { return m_adBlock.get(); }
    bool adBlockEnabled() const { return m_adBlock->adBlockEnabled(); }

    // ---- The extension runtime (ExtensionRuntime): user scripts and content scripts, the early
    // bundle, the extension bridge, the backgrounds, popups and pages, and native engine extensions.
    // Callers reach it directly; the page hands it its tabs and lends it the page operations it needs.
    ExtensionRuntime *extensionRuntime() const { return m_ext; }
    // The extensions' background views, oldest spawn first, and the popup over the page (QML's).
    QList<QObject *> backgroundViews() const { return m_ext->backgroundViews(); }
    ExtensionPopup *extensionPopup() const { return m_ext->extensionPopup(); }
    Q_INVOKABLE void closeExtensionPopup() { m_ext->closeExtensionPopup(); }

    // ---- Extension installs from the page (PageExtensionInstalls): prompts, the permission review,
    // the installed pill, the installed-extensions sheet and installs from store pages. Callers
    // reach the owner; what stays here is what the page's views read and call.
    using InlinePageCall = std::function<void(PlatformBrowserPageState *page, const filtering::UserScript &entry, bool popup)>;
    // How the sheet and the extensions page's result open an extension's popup or options page
    // inline over the page: showExtensionInlinePage unless a test sets another.
    static void setExtensionInlinePageCall(InlinePageCall call);
    void openExtensionInlinePage(const filtering::UserScript &entry, bool popup);
    PageExtensionInstalls *extensionInstalls() const { return m_installs.get(); }
    QVariantList installCards() const;
    Q_INVOKABLE void showExtensionInstalledPill(const QString &name);
    Q_INVOKABLE void dismissExtInstalledPill();
    Q_INVOKABLE void manageFromInstalledPill();
    QString installedPillText() const;
    Q_INVOKABLE void answerInstallSheet(int id, bool yes);
    Q_INVOKABLE void showInstalledExtensionsSheet();
    // A row's action after the sheet closed: "popup", "options" or "website".
    Q_INVOKABLE void runInstalledExtensionAction(const QString &entryId, const QString &action);
    // What the extensions page closes with ("corvane-popup://<entry id>", an options page's file
    // address, a web address).
    Q_INVOKABLE void handleExtensionsPageResult(const QString &result);
    // The banner over the current tab's store page: {id, name, kind, slug}, or empty.
    QVariantMap storeBanner() const;
    Q_INVOKABLE void installFromStoreBanner();
    Q_INVOKABLE void dismissStoreBanner();
    // The store install's progress dialog: shown, fraction (-1 none), size line.
    bool storeProgressShown() const;
    double storeProgressFraction() const;
    QString storeProgressSizeLine() const;
    Q_INVOKABLE void cancelStoreInstall();
    // The failure dialog's actions.
    Q_INVOKABLE void retryStoreInstall(const QString &id, const QString &name);
    Q_INVOKABLE void searchUserScriptInstead(const QString &name);

private:
    void ensureController(BrowserTab *tab);
    void loadInTab(BrowserTab *tab, const QString &url);
    void followActiveTab();
    void followMediaTab();
    webview::SearchEngineRef engine() const { return m_nav->engine(); }

    // A closed tab: what the page keeps per tab goes.
    void forgetTab(BrowserTab *tab);
    void captureAttempt(int attempt);

    PageArgs m_args;
    BrowsingLibrary *m_library;
    ControllerFactory m_factory;
    bool m_mounted = true;
    int m_blockedPopups = 0;
    int m_blockedAds = 0;
    webview::UserGestureTracker *m_gestures = nullptr;
    std::unique_ptr<webview::UserGestureTracker> m_ownGestures;
    class TabsPage;
    void makePageTabs();
    std::unique_ptr<PageTabs> m_tabsOwner;
    class NavigationPage;
    void makePageNavigation();
    std::unique_ptr<PageNavigation> m_nav;
    class MediaPage;
    void makePageMedia();
    std::unique_ptr<PageMedia> m_mediaOwner;
    class ToolsPage;
    void makePageTools();
    std::unique_ptr<PageTools> m_tools;
    class PopupsPage;
    void makePagePopups();
    std::unique_ptr<PagePopups> m_popups;
    class RuntimePage;
    class InstallsPage;
    void useExtensionRuntime(ExtensionRuntime *extensions);
    void attachToExtensionRuntime();
    void makeExtensionInstalls();
    // Declared last: they go first, while the page they call back is whole (the installs, which
    // call the runtime, before it).
    std::unique_ptr<ExtensionRuntime> m_ownExt;
    ExtensionRuntime *m_ext = nullptr;
    std::unique_ptr<PageExtensionInstalls> m_installs;
    // Goes before the runtime, whose rules it hands the pages.
    class AdBlockingPage;
    void makePageAdBlocking();
    std::unique_ptr<PageAdBlocking> m_adBlock;
};

} // namespace corvane::browser
