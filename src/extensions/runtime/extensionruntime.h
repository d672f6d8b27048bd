#pragma once

#include "browser/pageextensions.h"
#include "extensions/extensionearlybundle.h"
#include "extensions/extensiontabactions.h"
#include "extensions/nativeengineextensions.h"
#include "extensions/runtime/contentmessages.h"
#include "extensions/runtime/hostactions.h"
#include "extensions/runtime/network.h"
#include "extensions/runtime/pages.h"
#include "extensions/runtime/pagescripts.h"
#include "extensions/runtime/popups.h"
#include "extensions/runtime/userscriptchannel.h"
#include "filtering/userscript.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/httpclient.h"
#include "webview/iwebviewcontroller.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::webview {
class CookieMirror;
}
namespace corvane::filtering {
class UserScriptService;
}
namespace corvane::browser {
class BrowserPageSignals;
class BrowserTab;
class ContainerStoreService;
class TabListModel;
struct ContainerEvent;
}

namespace corvane::extensions {
class ExtensionServer;
class ExtensionThemeService;
}

namespace corvane::extensions {

class ExtensionPopup;

// The services the runtime works with. The composition root makes each once and hands them in; a
// test makes its own.
struct RuntimeServices {
    // The extensions' containers.
    browser::ContainerStoreService &containers;
    // The installed extensions' theme colours.
    extensions::ExtensionThemeService &themes;
    // Serves the extensions' pages.
    extensions::ExtensionServer &server;
    // The installed user scripts and extensions.
    filtering::UserScriptService &scripts;
    // Where the extensions' downloads go.
    downloads::CentralDownloadManager &downloads;
};

// The extension runtime of the profile: user scripts and content scripts in the browser pages'
// tabs, the early bundle, the extension bridge and everything it performs (tabs, storage, cookies,
// fetches, ports, runtime messages), the extensions' backgrounds, their popups and pages, and native
// engine extensions. The browser's install makes one for the program; every browser page attaches
// to it, handing it its tabs' views and the page operations it needs through Page. While several
// pages are open it works in the one attached last (the page on top); the backgrounds are shared.
class ExtensionRuntime : public browser::ExtensionRuntimeView, public browser::PageExtensions {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // What the runtime takes from the page it serves.
    using Page = browser::ExtensionHostPage;

    explicit ExtensionRuntime(RuntimeServices services, QObject *parent = nullptr);
    ~ExtensionRuntime() override;

    // A browser page opens: the runtime works in it from now on, and announces its background views, popup and notices on the page's own signals. The first page starts the runtime.
    void attachPage(std::unique_ptr<Page> page, browser::BrowserPageSignals &out) override;
    // The page goes: its popup closes and the page below (if any) is worked in again; after the last page the runtime ends as dispose() does, and the next page starts it again.
    void detachPage(const browser::BrowserPageSignals &out) override;
    int attachedPageCount() const override { return int(m_attached.size()); }
    // The page's extension installs, which reach this runtime.
    std::unique_ptr<browser::PageInstalls> makeInstalls(std::unique_ptr<browser::ExtensionInstallsPage> page, browser::BrowserPageSignals &out) override;
    browser::ExtensionRuntimeView *viewObject() override { return this; }

    // Follows the installed entries and the containers, and starts the backgrounds once the page is up.
    void start();
    // The last page went: open waiters get nothing and the runtime's tables empty.
    void dispose();
    // A tab closed: what the runtime kept for it goes.
    void forgetTab(browser::BrowserTab *tab) override;

    // The installed entries whose request rules the page emulates: all of them (no extension runs
    // natively on this engine), unless a source is set (tests); in a private tab (forPrivate) only
    // those allowed in private tabs.
    using EmulatedEntriesSource = std::function<QList<filtering::UserScript>()>;
    void setEmulatedNetworkRuleScripts(EmulatedEntriesSource source);
    QList<filtering::UserScript> emulatedNetworkRuleScripts(bool forPrivate = false) const override;
    // Asks the extension early bundle to rebuild with the new rules; the page scripts' worlds of the
    // open tabs take the new header rules at once.
    void invalidateExtensionEarlyBundle() override { m_earlyBundle.invalidate(); }
    // A tab's view is made: its page scripts, its user-script channel, its extension bridge and its extension pages are served from here.
    void connectPageScripts(browser::BrowserTab *tab, webview::IWebViewController *controller) override { m_pageScripts.watch(tab, controller); }
    void connectUserScriptChannel(browser::BrowserTab *tab, webview::IWebViewController *controller) override
    {
        m_userScriptChannel.connect(tab, controller);
    }
    void connectExtensionBridge(browser::BrowserTab *tab, webview::IWebViewController *controller) override;
    void connectExtensionPages(browser::BrowserTab *tab, webview::IWebViewController *controller) override { m_pages.watch(tab, controller); }
    // A main-frame navigation is about to start in the tab.
    void prepareDocumentStart(browser::BrowserTab *tab, const QUrl &url) override { m_pageScripts.prepareDocumentStart(tab, url); }
    // User scripts and extension content scripts in the tabs, and the store's events (their owner).
    PageScripts &pageScripts() { return m_pageScripts; }

    // Settings: the sites whose sign-in page scripts leave alone, and the extension store addresses
    // (host, or host and path) where nothing is injected either.
    static constexpr auto kOAuthSensitiveSitesKey = "corvane_oauth_sensitive_sites_v1";
    static constexpr auto kExtensionStoreHostsKey = "corvane_extension_store_hosts_v1";
    static QStringList defaultExtensionStoreHosts();
    static bool isExtensionStoreUrl(const QUrl &url);
    // The extension runtime's own pages: extension origins, files under the extensions folder,
    // chrome-extension:// and the engine's and the app's internal schemes.
    static bool isExtensionOwnPage(const QUrl &url);
    static bool isOAuthSensitiveUrl(const QUrl &url);
    // Whether user scripts and the page-side bridge may run in the tab's page at url.
    bool mayRunPageScripts(const browser::BrowserTab *tab, const QUrl &url) const;

    // The extension bridge. Every extension request of a tab, a background or a popup ends in the
    // dispatcher, which performs it and replies into the requester's world by running
    // window.__cvExtBridgeReply there. A tab's request belongs to an extension only by the token its
    // content scripts were injected with, or when the tab shows that extension's own page; what the
    // message claims must agree, and a disabled or unattributed caller gets {}.
    using ExtRequester = extensions::ExtRequester;
    static constexpr int extReplyProbes = 8;
    static constexpr qint64 extReplyProbeWaitMs = 250;
    static constexpr qint64 extReplyProbePauseMs = 200;
    // The extension id an entry is keyed by everywhere in the bridge.
    static QString extensionKeyOf(const filtering::UserScript &entry);
    // The extension whose own page the address is (a file in its folder, its served origin, its chrome-extension:// address), lower case; empty for anything else.
    QString extensionIdOfPage(const QUrl &url) const;
    // The one check of every address an extension or user script has a tab or window opened at
    // (tabs and windows, options pages, a popup's links, a user script's tabs): the runtime's own
    // pages only for the extension they belong to, never another's, never for a user script.
    bool mayOpenFor(const filtering::UserScript &caller, const QUrl &url) const;
    // The entry a tab's request belongs to, or none (see above); disabled entries are returned.
    std::optional<filtering::UserScript> resolveExtBridgeCaller(webview::IWebViewController *view,
                                                                const webview::ChannelMessage &message,
                                                                const QJsonObject &request) const;
    // One message of a tab's extension channel.
    void handleExtBridgeMessage(browser::BrowserTab *tab, const webview::ChannelMessage &message);
    // Performs one action and delivers its reply (nothing for a null reqId, except the port actions,
    // which are performed and not answered). Completes once the reply went in or was given up.
    QCoro::Task<> handleExtBridgeRequest(ExtRequester requester, QString action, QJsonObject request, QJsonValue reqId,
                                         filtering::UserScript entry);
    // The reply script: the reply travels as a JSON text inside a string literal.
    static QString extBridgeReplyScript(const QJsonValue &reqId, const QJsonObject &reply);
    QCoro::Task<> deliverExtBridgeReply(ExtRequester requester, QJsonValue reqId, QJsonObject reply);
    // Storage of extensions (the layout is ExtensionStorage's).
    QJsonObject performExtensionStorage(const ExtRequester &requester, const QString &action, const QJsonObject &request,
                                        const filtering::UserScript &entry);
    // Extension pages in tabs (their owner).
    ExtensionPages &pages() { return m_pages; }
    std::optional<bool> decideExtensionNavigation(browser::BrowserTab *tab, const webview::NavigationRequest &request) override
    {
        return m_pages.decideNavigation(tab, request);
    }
    // Messages to content scripts (their owner).
    int contentReplyWaiterCount() const { return m_contentMessages.waiterCount(); }

    // The extension early bundle (its owner). A page's tab takes it at its view's making and at each
    // page start; a store event or a rule change rebuilds it.
    ExtensionEarlyBundle &earlyBundle() { return m_earlyBundle; }
    void installExtensionEarlyScriptNative(browser::BrowserTab *tab) override { m_earlyBundle.install(tab); }
    // Background controllers: one hidden view per emulated extension's background (its page, or a
    // harness that loads its scripts), at most four by spawn order. onInstalled fires once per
    // installation, onStartup at every spawn; the first tab a freshly installed background opens is
    // its welcome tab.
    static constexpr int maxBackgroundControllers = 4;
    static constexpr qint64 backgroundLoadWaitMs = 25000;
    static constexpr qint64 backgroundLifecycleDelayMs = 1500;
    static constexpr qint64 backgroundListenerWaitMs = 15000;
    static constexpr qint64 backgroundListenerPauseMs = 150;
    static constexpr qint64 backgroundListenerProbeMs = 450;
    static constexpr qint64 backgroundListenerSettleMs = 1500;
    static constexpr qint64 backgroundWarmProbeMs = 600;
    static constexpr qint64 backgroundStartupGapMs = 120;
    static constexpr auto kOnInstalledFiredPrefix = "corvane_ext_onInstalled_fired_";
    QList<QObject *> backgroundViews() const override;
    webview::IWebViewController *backgroundControllerFor(const QString &extensionId) const;
    QCoro::Task<> runBackgroundOnInstall(filtering::UserScript entry);
    QCoro::Task<bool> spawnBackgroundController(filtering::UserScript entry, QString pagePath, bool fireOnInstalled,
                                                bool fireLifecycleEvents = false, bool firstSpawn = false);
    void evictExtensionBackgroundIfNeeded(const QString &extensionId);
    QCoro::Task<> ensureExtensionBackgroundWarm(QUrl url);
    QCoro::Task<> waitForExtensionBackgroundListener(QString extensionId, bool settleAfterRegistration = false);
    static QString buildBackgroundHarness(const filtering::UserScript &entry, const QStringList &scripts, bool modules,
                                          bool fireOnInstalled);
    // The start-up pass: every enabled extension that declares a background, 120 ms apart, once the
    // first page is visually ready (its load at 0.8, checked every 250 ms, at most 32 times).
    void startExtensionBackgrounds();
    QCoro::Task<> startBackgroundUnlessNative(filtering::UserScript entry);
    static constexpr int visualReadyChecks = 32;
    static constexpr qint64 visualReadyCheckMs = 250;
    static constexpr double visualReadyProgress = 0.8;
    QCoro::Task<> waitForInitialPageVisualReady();
    QCoro::Task<> startExtensionBackgroundsWhenReady();
    // Native engine extensions (its owner).
    NativeEngineExtensions &nativeExtensions() { return m_native; }
    // The store of user scripts and extensions the runtime was handed.
    filtering::UserScriptService &userScripts() const { return m_services.scripts; }
    // The server of the extensions' pages the runtime was handed.
    extensions::ExtensionServer &extensionServer() const { return m_services.server; }
    // A removed extension's background goes with it.
    void dropBackgroundOf(const QString &extensionId);
    // Runtime messages to the extension's background: started on demand, readiness probed, the
    // dispatch run there and its parked answer polled for.
    static constexpr int runtimeReadyProbes = 12;
    static constexpr qint64 runtimeReadyProbeMs = 1000;
    static constexpr qint64 runtimeReadyPauseMs = 250;
    static constexpr int runtimeResultPolls = 14;
    static constexpr qint64 runtimeFirstPollMs = 100;
    static constexpr qint64 runtimePollGapMs = 2500;
    static constexpr qint64 runtimePollLimitMs = 1000;
    QCoro::Task<QJsonObject> performRuntimeMessage(ExtRequester requester, QJsonObject request, filtering::UserScript entry);
    // The sender object a runtime message carries (the asking tab's, when a tab asked).
    QJsonObject runtimeMessageSender(const ExtRequester &requester, const QJsonObject &request, const QString &id,
                                     const QJsonValue &msg);
    // Tabs whose message came from a document still without an address: their next page start
    // injects their document-start extension scripts once more.
    const QSet<QString> &committedRetryTabIds() const { return m_committedRetryTabIds; }
    // Whether the tab was waiting for that run; it is not from now on.
    bool takeCommittedRetry(const QString &tabId) { return m_committedRetryTabIds.remove(tabId); }
    // "<extension id>:<tab index>" to the last script id a message of that extension from there carried.
    const QHash<QString, QString> &extensionDocumentIds() const { return m_extensionDocumentIds; }
    // Ports between a page and its extension's background: only the port's two ends use it.
    QCoro::Task<QJsonObject> performPortAction(ExtRequester requester, QString action, QJsonObject request,
                                               filtering::UserScript entry);
    // The sender object the background's onConnect gets.
    QJsonObject portSender(const ExtRequester &requester, const QJsonObject &request, const QString &id) const;
    int extensionPortCount() const { return int(m_extensionPorts.size()); }
    // Hands a change set to the extension's other contexts (its background and the tabs showing its
    // own pages, never the requester); the runs are not awaited.
    void broadcastExtensionStorageChange(webview::IWebViewController *requester, const filtering::UserScript &entry,
                                         const QString &area, const QJsonObject &changes);

    // Extension popups and options pages, and action clicks (their owner).
    void showExtensionInlinePage(const filtering::UserScript &entry, bool popup) override { m_popups.show(entry, popup); }
    ExtensionPopup *extensionPopup() const { return m_popups.current(); }
    browser::ExtensionPopupView *popupObject() const override;
    void closeExtensionPopup() override { m_popups.close(); }
    QCoro::Task<std::optional<QString>> httpUrlForExtFilePath(QString filePath) { return m_popups.httpUrlForFilePath(std::move(filePath)); }
    static bool isAppStoreOrExternalLink(const QUrl &url) { return ExtensionPopups::isAppStoreOrExternalLink(url); }

    // Extensions' tab actions (their owner). Code runs only where the extension has host access
    // (filtering::HostPermissions).
    ExtensionTabActions &tabActions() { return m_tabActions; }
    // Files under the extensions folder and the extension server's addresses.
    bool isExtensionInternalFileUrl(const QUrl &url) const;
    // The bridge's host actions: sign-in flows, downloads, the uninstall address, messages, containers
    // and theme colours (their owner).
    ExtensionHostActions &hostActions() { return m_hostActions; }
    // Whether a view shows private browsing (a private tab's, or an off-the-record profile's).
    bool isPrivateView(const webview::IWebViewController *view) const override;
    // Hands a container change to the extension API of every tab and background.
    void relayContainerEvent(const browser::ContainerEvent &event);
    // The page worked in (an empty one, never mounted, while no page is open) and its signals.
    Page &currentPage() const;
    browser::BrowserPageSignals &pageSignals() const;

private:
    using AuthWaiter = Page::AuthWaiter;
    bool mounted() const { return currentPage().isMounted(); }
    browser::TabListModel *tabs() const { return currentPage().tabs(); }
    int currentIndex() const { return currentPage().currentIndex(); }
    browser::BrowserTab *activeTab() const { return currentPage().activeTab(); }
    browser::BrowserTab *addNewTab(const QString &url) { return currentPage().addNewTab(url); }
    browser::BrowserTab *openChildTab(const QString &address, browser::BrowserTab *opener, bool foreground = true)
    {
        return currentPage().openChildTab(address, opener, foreground);
    }
    browser::BrowserTab *openChildFromActiveTab(const QString &url) { return currentPage().openChildFromActiveTab(url); }
    void openOAuthPopupForTab(browser::BrowserTab *opener, const QString &address) { currentPage().openOAuthPopupForTab(opener, address); }
    quint64 addPendingAuthFlow(const QString &prefix, AuthWaiter waiter, const QString &tabId)
    {
        return currentPage().addPendingAuthFlow(prefix, std::move(waiter), tabId);
    }
    void removePendingAuthFlow(quint64 id) { currentPage().removePendingAuthFlow(id); }
    void countBlockedPopup() { currentPage().countBlockedPopup(); }
    bool hadRecentUserGesture(const QString &tabId, int windowMs) const { return currentPage().hadRecentUserGesture(tabId, windowMs); }
    bool isVerificationSafeForTab(const browser::BrowserTab *tab, const QUrl &url) const
    {
        return currentPage().isVerificationSafeForTab(tab, url);
    }
    QFuture<bool> safeRunJS(webview::IWebViewController *controller, const QString &script, const QString &tag,
                            webview::ScriptWorld world = webview::ScriptWorld::Main)
    {
        return currentPage().safeRunJS(controller, script, tag, world);
    }

    struct Attached {
        std::unique_ptr<Page> page;
        browser::BrowserPageSignals *out = nullptr;
    };
    std::vector<Attached> m_attached; // oldest first; the last is worked in
    const RuntimeServices m_services;
    std::unique_ptr<Page> m_noPage;
    std::unique_ptr<browser::BrowserPageSignals> m_noPageSignals;
    bool m_started = false;
    EmulatedEntriesSource m_emulatedEntries;
    struct BackgroundRun {
        QPointer<webview::IWebViewController> view;
        filtering::UserScript entry;
        QString extensionId;
        int welcomeTabs = 0;
        bool loadFailed = false;
        platform::Completion<bool> started;
    };
    QHash<QString, std::shared_ptr<BackgroundRun>> m_backgrounds;
    QSet<QString> m_committedRetryTabIds;
    QHash<QString, QString> m_extensionDocumentIds;
    struct ExtensionPort {
        ExtRequester opener;
        QPointer<webview::IWebViewController> background;
        QString extensionId;
    };
    QHash<QString, ExtensionPort> m_extensionPorts;
    QList<std::shared_ptr<BackgroundRun>> m_backgroundOrder;
    QHash<QString, platform::SharedCompletion<bool>> m_backgroundSpawns;
    // The hidden view of a background run, its channel and its navigations served; none when the
    // page makes no view.
    webview::IWebViewController *makeBackgroundView(const std::shared_ptr<BackgroundRun> &run);
    void handleBackgroundBridgeMessage(const std::shared_ptr<BackgroundRun> &run, const webview::ChannelMessage &message);
    void dropBackground(const std::shared_ptr<BackgroundRun> &run, bool blank);
    NativeEngineExtensions m_native;
    ExtensionEarlyBundle m_earlyBundle;
    ExtensionTabActions m_tabActions;
    UserScriptChannel m_userScriptChannel;
    ExtensionPopups m_popups;
    ExtensionPages m_pages;
    PageScripts m_pageScripts;
    ExtensionNetwork m_network;
    ExtensionHostActions m_hostActions;
    ContentMessages m_contentMessages;
};

} // namespace corvane::extensions
