#pragma once

#include "browser/pageextensions.h"
#include "extensions/extensionearlybundle.h"
#include "extensions/extensiontabactions.h"
#include "extensions/nativeengineextensions.h"
#include "extensions/runtime/backgrounds.h"
#include "extensions/runtime/bridge.h"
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
class AdFilterService;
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
    // The ad filter, whose allowlist the pages' request rules skip and whose request rules follow
    // an extension moved to the engine.
    filtering::AdFilterService &adFilters;
};

// The extension runtime of the profile, a face over its owners: user scripts and content scripts in
// the browser pages' tabs, the early bundle, the extension bridge and the owners of what it performs
// (tabs, storage, cookies, fetches, host actions, content messages), the extensions' backgrounds
// with their runtime messages and ports, their popups and pages, and native engine extensions. It
// keeps the pages it works in and the address rules. The browser's install makes one for the
// program; every browser page attaches to it, handing it its tabs' views and the page operations it
// needs through Page. While several pages are open it works in the one attached last (the page on
// top); the backgrounds are shared.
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
    void connectExtensionBridge(browser::BrowserTab *tab, webview::IWebViewController *controller) override { m_bridge.connect(tab, controller); }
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

    // The extension bridge: the dispatch of every extension request and its reply (its owner).
    using ExtRequester = extensions::ExtRequester;
    ExtensionBridge &bridge() { return m_bridge; }
    // The extension id an entry is keyed by everywhere in the bridge.
    static QString extensionKeyOf(const filtering::UserScript &entry);
    // The extension whose own page the address is (a file in its folder, its served origin, its chrome-extension:// address), lower case; empty for anything else.
    QString extensionIdOfPage(const QUrl &url) const;
    // The one check of every address an extension or user script has a tab or window opened at
    // (tabs and windows, options pages, a popup's links, a user script's tabs): the runtime's own
    // pages only for the extension they belong to, never another's, never for a user script.
    bool mayOpenFor(const filtering::UserScript &caller, const QUrl &url) const;
    // Extension pages in tabs (their owner).
    ExtensionPages &pages() { return m_pages; }
    std::optional<bool> decideExtensionNavigation(browser::BrowserTab *tab, const webview::NavigationRequest &request) override
    {
        return m_pages.decideNavigation(tab, request);
    }
    // Messages to content scripts (their owner).
    ContentMessages &contentMessages() { return m_contentMessages; }
    int contentReplyWaiterCount() const { return m_contentMessages.waiterCount(); }

    // The extension early bundle (its owner). A page's tab takes it at its view's making and at each
    // page start; a store event or a rule change rebuilds it.
    ExtensionEarlyBundle &earlyBundle() { return m_earlyBundle; }
    void installExtensionEarlyScriptNative(browser::BrowserTab *tab) override { m_earlyBundle.install(tab); }
    // The extensions' backgrounds with their runtime messages and ports (their owner); the page lays
    // their views out.
    ExtensionBackgrounds &backgrounds() { return m_backgrounds; }
    QList<QObject *> backgroundViews() const override { return m_backgrounds.backgroundViews(); }
    // Native engine extensions (its owner).
    NativeEngineExtensions &nativeExtensions() { return m_native; }
    // The store of user scripts and extensions the runtime was handed.
    filtering::UserScriptService &userScripts() const { return m_services.scripts; }
    // The server of the extensions' pages the runtime was handed.
    extensions::ExtensionServer &extensionServer() const { return m_services.server; }
    // Fetches, cookies and extension files of the bridge (their owner).
    ExtensionNetwork &network() { return m_network; }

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
    ExtensionBackgrounds m_backgrounds;
    ExtensionBridge m_bridge;
};

} // namespace corvane::extensions
