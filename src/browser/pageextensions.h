#pragma once

#include "browser/extensionpopupview.h"
#include "filtering/userscript.h"
#include "webview/iwebviewcontroller.h"
#include "webview/webviewtypes.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::browser {

class BrowserPageSignals;
class BrowserTab;
class PlatformBrowserPageState;
class TabListModel;

// The profile's extension runtime lives above the browser (src/extensions). A browser page reaches
// it through these interfaces only; the composition root hands the page the runtime as
// PageExtensions, and the runtime makes the page's extension installs.

// What the runtime takes from the page it works in.
class ExtensionHostPage {
public:
    using AuthWaiter = std::function<void(const std::optional<QUrl> &url)>;
    virtual ~ExtensionHostPage() = default;
    virtual bool isMounted() const = 0;
    // The page itself, which an extension's popup panel belongs to.
    virtual PlatformBrowserPageState *state() = 0;
    virtual TabListModel *tabs() const = 0;
    virtual int currentIndex() const = 0;
    virtual BrowserTab *activeTab() const = 0;
    virtual BrowserTab *addNewTab(const QString &url) = 0;
    virtual BrowserTab *openChildTab(const QString &address, BrowserTab *opener, bool foreground) = 0;
    virtual BrowserTab *openChildFromActiveTab(const QString &url) = 0;
    virtual void openOAuthPopupForTab(BrowserTab *opener, const QString &address) = 0;
    virtual quint64 addPendingAuthFlow(const QString &prefix, AuthWaiter waiter, const QString &tabId) = 0;
    virtual void removePendingAuthFlow(quint64 id) = 0;
    virtual void countBlockedPopup() = 0;
    virtual bool hadRecentUserGesture(const QString &tabId, int windowMs) const = 0;
    virtual bool isVerificationSafeForTab(const BrowserTab *tab, const QUrl &url) const = 0;
    virtual QFuture<bool> safeRunJS(webview::IWebViewController *controller, const QString &script, const QString &tag,
                                    webview::ScriptWorld world) = 0;
    // A view for a tab that is not in the tab list (a background's, a popup's): makesViews is
    // false when the page was made without a view factory.
    virtual bool makesViews() const = 0;
    virtual webview::IWebViewController *makeView(BrowserTab *holder) = 0;
};

// What the extension installs take from the page they serve.
class ExtensionInstallsPage {
public:
    virtual ~ExtensionInstallsPage() = default;
    virtual bool isMounted() const = 0;
    virtual BrowserTab *activeTab() const = 0;
    virtual void runScript(webview::IWebViewController *view, const QString &script, const QString &tag,
                           webview::ScriptWorld world) = 0;
    virtual void openChildFromActiveTab(const QString &url) = 0;
    virtual void navigateCurrentTab(const QString &url) = 0;
    virtual void openExtensionInlinePage(const filtering::UserScript &entry, bool popup) = 0;
};

// What the page's view reads of the profile's extension runtime (its extensionRuntime).
class ExtensionRuntimeView : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;
    // Closes the extension popup shown over the page (the panel's own close).
    Q_INVOKABLE virtual void closeExtensionPopup() = 0;
};

// What the page's views read of its extension installs (its extensionInstalls): the progress cards,
// the installed pill, the store banner and the store install's progress, and the answers the views give.
class ExtensionInstallsView : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantList installCards READ installCards NOTIFY installCardsChanged)
    Q_PROPERTY(QString installedPillText READ installedPillText NOTIFY installedPillChanged)
    Q_PROPERTY(QVariantMap storeBanner READ storeBanner NOTIFY storeBannerChanged)
    Q_PROPERTY(bool storeProgressShown READ storeProgressShown NOTIFY storeProgressChanged)
    Q_PROPERTY(double storeProgressFraction READ storeProgressFraction NOTIFY storeProgressChanged)
    Q_PROPERTY(QString storeProgressSizeLine READ storeProgressSizeLine NOTIFY storeProgressChanged)
public:
    using QObject::QObject;
    // The progress cards on the page, one per confirmed install: {id, addon}.
    virtual QVariantList installCards() const = 0;
    virtual QString installedPillText() const = 0;
    virtual QVariantMap storeBanner() const = 0;
    virtual bool storeProgressShown() const = 0;
    virtual double storeProgressFraction() const = 0;
    virtual QString storeProgressSizeLine() const = 0;
    Q_INVOKABLE virtual void answerInstallSheet(int id, bool yes) = 0;
    Q_INVOKABLE virtual void manageFromInstalledPill() = 0;
    Q_INVOKABLE virtual void runInstalledExtensionAction(const QString &entryId, const QString &action) = 0;
    Q_INVOKABLE virtual void installFromStoreBanner() = 0;
    Q_INVOKABLE virtual void dismissStoreBanner() = 0;
    Q_INVOKABLE virtual void cancelStoreInstall() = 0;
    Q_INVOKABLE virtual void retryStoreInstall(const QString &id, const QString &name) = 0;
    Q_INVOKABLE virtual void searchUserScriptInstead(const QString &name) = 0;

signals:
    void installCardsChanged();
    void installedPillChanged();
    void storeBannerChanged();
    void storeProgressChanged();
};

// The page's extension installs (the prompts, the progress cards, the store banner), as the page
// drives them.
class PageInstalls {
public:
    virtual ~PageInstalls() = default;
    // What the page's view reads (its extensionInstalls).
    virtual ExtensionInstallsView *viewObject() = 0;
    // A tab's navigation to a user-script file or an add-on package: refused (true), and the prompt
    // follows after the frame.
    virtual bool interceptInstallAddress(BrowserTab *tab, const QUrl &url) = 0;
    virtual void connectExtensionInstalls(BrowserTab *tab, webview::IWebViewController *controller) = 0;
    // The page goes: the pill closes and every open sheet answers no.
    virtual void dispose() = 0;
};

// What a page asks of the profile's extension runtime.
class PageExtensions {
public:
    virtual ~PageExtensions() = default;
    // What the page's view reads (its extensionRuntime).
    virtual ExtensionRuntimeView *viewObject() = 0;
    // The page opens and goes (see ExtensionRuntime).
    virtual void attachPage(std::unique_ptr<ExtensionHostPage> page, BrowserPageSignals &out) = 0;
    virtual void detachPage(const BrowserPageSignals &out) = 0;
    virtual int attachedPageCount() const = 0;
    virtual std::unique_ptr<PageInstalls> makeInstalls(std::unique_ptr<ExtensionInstallsPage> page,
                                                       BrowserPageSignals &out) = 0;
    // A tab closed: what the runtime kept for it goes.
    virtual void forgetTab(BrowserTab *tab) = 0;
    // A tab's view is made, and a main-frame navigation is about to start in it.
    virtual void connectPageScripts(BrowserTab *tab, webview::IWebViewController *controller) = 0;
    virtual void connectUserScriptChannel(BrowserTab *tab, webview::IWebViewController *controller) = 0;
    virtual void connectExtensionBridge(BrowserTab *tab, webview::IWebViewController *controller) = 0;
    virtual void connectExtensionPages(BrowserTab *tab, webview::IWebViewController *controller) = 0;
    virtual void installExtensionEarlyScriptNative(BrowserTab *tab) = 0;
    virtual void prepareDocumentStart(BrowserTab *tab, const QUrl &url) = 0;
    virtual std::optional<bool> decideExtensionNavigation(BrowserTab *tab, const webview::NavigationRequest &request) = 0;
    // The request rules the page emulates, and their rebuild after a change.
    virtual QList<filtering::UserScript> emulatedNetworkRuleScripts(bool forPrivate) const = 0;
    virtual bool isPrivateView(const webview::IWebViewController *view) const = 0;
    virtual void invalidateExtensionEarlyBundle() = 0;
    // An extension's popup or options page over the page, the popup panel shown (or null) and the
    // backgrounds' views the page keeps alive offstage.
    virtual void showExtensionInlinePage(const filtering::UserScript &entry, bool popup) = 0;
    virtual ExtensionPopupView *popupObject() const = 0;
    virtual void closeExtensionPopup() = 0;
    virtual QList<QObject *> backgroundViews() const = 0;
};

} // namespace corvane::browser
