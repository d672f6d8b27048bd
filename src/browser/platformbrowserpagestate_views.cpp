// A tab's web view: made by the page's factory and handed to each owner that serves its channels,
// and the page's scripts run in it.
#include "browser/platformbrowserpagestate.h"

#include "browser/logging.h"
#include "webview/pagechannels.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webviewhost.h"

#include <vector>

namespace corvane::browser {

using webview::IWebViewController;

PlatformBrowserPageState::ControllerFactory PlatformBrowserPageState::webViewFactory(webview::WebViewHost *host)
{
    return [host = QPointer<webview::WebViewHost>(host)](BrowserTab *tab) -> IWebViewController * {
        if (!host)
            return nullptr;
        return host->createController(tab->id(), tab->isIncognito(), tab);
    };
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
    watchController(tab, controller);
    tab->setController(controller);
}

// What a tab's view asks of the page: new windows, links for other programs, printing, closing,
// and its finished loads.
void PlatformBrowserPageState::watchController(BrowserTab *tab, IWebViewController *controller)
{
    connect(controller, &IWebViewController::newWindowRequested, this,
            [this, tab = QPointer<BrowserTab>(tab)](const QUrl &url, bool engineUserInitiated) {
                if (tab && m_mounted)
                    m_popups->handleNewWindowRequest(tab, url, engineUserInitiated);
            });
    connect(controller, &IWebViewController::externalLinkRequested, this, [this](const QUrl &url) {
        if (m_mounted)
            m_nav->handleExternalLink(url);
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
            m_tabsOwner->closeTab(tabs()->indexOf(tab)); // only a window a script opened may close itself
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

} // namespace corvane::browser
