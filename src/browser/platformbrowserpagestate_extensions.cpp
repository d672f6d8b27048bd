// The browser page's face of its extension runtime: ExtensionRuntime does the work, the page
// forwards its calls and lends it its signals and the page operations it needs.
#include "browser/platformbrowserpagestate.h"

#include "browser/browsertab.h"
#include "browser/extensionpopup.h"

namespace corvane::browser {

using filtering::UserScript;
using webview::IWebViewController;

// What the runtime may do on the page: only these calls of its public face, and the view factory.
class PlatformBrowserPageState::RuntimePage final : public ExtensionRuntime::Page {
public:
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
    void openOAuthPopupForTab(BrowserTab *opener, const QString &address) override { m_page.openOAuthPopupForTab(opener, address); }
    quint64 addPendingAuthFlow(const QString &prefix, AuthWaiter waiter, const QString &tabId) override
    {
        return m_page.addPendingAuthFlow(prefix, std::move(waiter), tabId);
    }
    void removePendingAuthFlow(quint64 id) override { m_page.removePendingAuthFlow(id); }
    void countBlockedPopup() override { m_page.countBlockedPopup(); }
    bool hadRecentUserGesture(const QString &tabId, int windowMs) const override
    {
        return m_page.hadRecentUserGesture(tabId, windowMs);
    }
    bool isVerificationSafeForTab(const BrowserTab *tab, const QUrl &url) const override
    {
        return m_page.isVerificationSafeForTab(tab, url);
    }
    QFuture<bool> safeRunJS(IWebViewController *controller, const QString &script, const QString &tag,
                            webview::ScriptWorld world) override
    {
        return m_page.safeRunJS(controller, script, tag, world);
    }
    bool makesViews() const override { return bool(m_page.m_factory); }
    IWebViewController *makeView(BrowserTab *holder) override { return m_page.m_factory(holder); }
    ExtensionPopup *makePopup(const UserScript &entry, const QString &pagePath, const QString &seed,
                              IWebViewController *view) override
    {
        return new ExtensionPopup(&m_page, entry, pagePath, seed, view, &m_page);
    }

private:
    PlatformBrowserPageState &m_page;
};

void PlatformBrowserPageState::makeExtensionRuntime()
{
    m_ext = std::make_unique<ExtensionRuntime>(std::make_unique<RuntimePage>(*this), *this, this);
}

// ---- Forwarded to the runtime

void PlatformBrowserPageState::setEmulatedNetworkRuleScripts(EmulatedEntriesSource source)
{
    m_ext->setEmulatedNetworkRuleScripts(std::move(source));
}

void PlatformBrowserPageState::invalidateExtensionEarlyBundle()
{
    m_ext->invalidateExtensionEarlyBundle();
}

std::optional<QString> PlatformBrowserPageState::extIdFromExtensionFileUrl(const QString &urlOrPath)
{
    return ExtensionRuntime::extIdFromExtensionFileUrl(urlOrPath);
}

std::optional<QString> PlatformBrowserPageState::extRelPathFromFilePath(const QString &filePath, const QString &extId)
{
    return ExtensionRuntime::extRelPathFromFilePath(filePath, extId);
}

std::optional<QString> PlatformBrowserPageState::remapChromeExtensionUrl(const QUrl &url,
                                                                         const std::optional<UserScript> &fallback)
{
    return ExtensionRuntime::remapChromeExtensionUrl(url, fallback);
}

QString PlatformBrowserPageState::buildExtensionStorageSeedJs(const UserScript &entry)
{
    return ExtensionRuntime::buildExtensionStorageSeedJs(entry);
}

QString PlatformBrowserPageState::buildBackgroundHarness(const UserScript &entry, const QStringList &scripts, bool modules,
                                                         bool fireOnInstalled)
{
    return ExtensionRuntime::buildBackgroundHarness(entry, scripts, modules, fireOnInstalled);
}

QJsonObject PlatformBrowserPageState::performGetExtResource(const QJsonObject &request, const UserScript &entry)
{
    return ExtensionRuntime::performGetExtResource(request, entry);
}

bool PlatformBrowserPageState::isWebAccessibleResource(const UserScript &entry, const QString &path, const QUrl &pageUrl)
{
    return ExtensionRuntime::isWebAccessibleResource(entry, path, pageUrl);
}

QString PlatformBrowserPageState::identityRedirectPrefix(const QString &extensionId)
{
    return ExtensionRuntime::identityRedirectPrefix(extensionId);
}

QCoro::Task<> PlatformBrowserPageState::handleExtBridgeRequest(ExtRequester requester, QString action, QJsonObject request,
                                                               QJsonValue reqId, UserScript entry)
{
    return m_ext->handleExtBridgeRequest(std::move(requester), std::move(action), std::move(request), std::move(reqId),
                                         std::move(entry));
}

QCoro::Task<> PlatformBrowserPageState::loadExtensionPageWithShim(BrowserTab *tab, QUrl fileUrl, bool forceFile)
{
    return m_ext->loadExtensionPageWithShim(tab, std::move(fileUrl), forceFile);
}

IWebViewController *PlatformBrowserPageState::backgroundControllerFor(const QString &extensionId) const
{
    return m_ext->backgroundControllerFor(extensionId);
}

QCoro::Task<> PlatformBrowserPageState::runBackgroundOnInstall(UserScript entry)
{
    return m_ext->runBackgroundOnInstall(std::move(entry));
}

QCoro::Task<> PlatformBrowserPageState::waitForExtensionBackgroundListener(QString extensionId, bool settleAfterRegistration)
{
    return m_ext->waitForExtensionBackgroundListener(std::move(extensionId), settleAfterRegistration);
}

IWebViewController *PlatformBrowserPageState::windowsNativeExtensionController() const
{
    return m_ext->windowsNativeExtensionController();
}

QCoro::Task<std::optional<QString>> PlatformBrowserPageState::ensureWindowsNativeExtension(UserScript entry,
                                                                                          IWebViewController *controller)
{
    return m_ext->ensureWindowsNativeExtension(std::move(entry), controller);
}

void PlatformBrowserPageState::showExtensionInlinePage(const UserScript &entry, bool popup)
{
    m_ext->showExtensionInlinePage(entry, popup);
}

void PlatformBrowserPageState::closeExtensionPopup()
{
    m_ext->closeExtensionPopup();
}

QCoro::Task<std::optional<QString>> PlatformBrowserPageState::httpUrlForExtFilePath(QString filePath)
{
    return m_ext->httpUrlForExtFilePath(std::move(filePath));
}

void PlatformBrowserPageState::setExtensionDownloadStarter(DownloadStarter starter)
{
    m_ext->setExtensionDownloadStarter(std::move(starter));
}

} // namespace corvane::browser
