// The browser page's face of the extension installs it starts: PageExtensionInstalls does the work,
// the page forwards its calls, lends it its signals and the page operations it needs.
#include "browser/platformbrowserpagestate.h"

#include "browser/browsertab.h"

namespace corvane::browser {

using filtering::UserScript;

namespace {

// One call shared by every page of the process, made on first use and empty until it is set. It is
// returned by reference so that the setter can assign through it.
PlatformBrowserPageState::InlinePageCall &inlinePageCall()
{
    static PlatformBrowserPageState::InlinePageCall call;
    return call;
}

} // namespace

// What the installs may do on the page: only these calls of its public face.
class PlatformBrowserPageState::InstallsPage final : public PageExtensionInstalls::Page {
public:
    // The page owns the installs, which own this adapter, so the plain reference back to the page
    // is not an ownership cycle.
    explicit InstallsPage(PlatformBrowserPageState &page) : m_page(page) {}
    bool isMounted() const override { return m_page.isMounted(); }
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    // The future from safeRunJS() is dropped: the installs never learn whether the script ran, and
    // a failure shows only in the log line written there.
    void runScript(webview::IWebViewController *view, const QString &script, const QString &tag,
                   webview::ScriptWorld world) override
    {
        m_page.safeRunJS(view, script, tag, world);
    }
    void openChildFromActiveTab(const QString &url) override { m_page.openChildFromActiveTab(url); }
    void navigateCurrentTab(const QString &url) override { m_page.navigateCurrentTab(url); }
    // Goes through the page's own method, so the mounted check and a replaced inline-page call
    // apply to installs too.
    void openExtensionInlinePage(const UserScript &entry, bool popup) override { m_page.openExtensionInlinePage(entry, popup); }
    // Reads m_ext at the time of the call, so the runtime must have been chosen by then.
    void runBackgroundOnInstall(const UserScript &entry) override { m_page.m_ext->runBackgroundOnInstall(entry); }

private:
    PlatformBrowserPageState &m_page;
};

// Has to run before any of the forwarding methods below, which use m_installs without a null
// check.
void PlatformBrowserPageState::makeExtensionInstalls()
{
    m_installs = std::make_unique<PageExtensionInstalls>(std::make_unique<InstallsPage>(*this), *this);
}

// ---- The inline-page seam

void PlatformBrowserPageState::setExtensionInlinePageCall(InlinePageCall call)
{
    inlinePageCall() = std::move(call);
}

// A disposed page opens nothing, whichever way is in use. A call that was set replaces the runtime
// entirely; setting an empty one brings the runtime back. The page passes itself because the call
// is shared between pages.
void PlatformBrowserPageState::openExtensionInlinePage(const UserScript &entry, bool popup)
{
    if (!m_mounted)
        return;
    if (inlinePageCall()) {
        inlinePageCall()(this, entry, popup);
        return;
    }
    m_ext->showExtensionInlinePage(entry, popup);
}

// ---- Forwarded to the installs

QVariantList PlatformBrowserPageState::installCards() const
{
    // Like the other forwarders here, this adds no mounted check. dispose() leaves the m_installs
    // object in place, so a late call still reaches it.
    return m_installs->installCards();
}

void PlatformBrowserPageState::showExtensionInstalledPill(const QString &name)
{
    m_installs->showExtensionInstalledPill(name);
}

void PlatformBrowserPageState::dismissExtInstalledPill()
{
    m_installs->dismissExtInstalledPill();
}

void PlatformBrowserPageState::manageFromInstalledPill()
{
    m_installs->manageFromInstalledPill();
}

QString PlatformBrowserPageState::installedPillText() const
{
    return m_installs->installedPillText();
}

void PlatformBrowserPageState::answerInstallSheet(int id, bool yes)
{
    m_installs->answerInstallSheet(id, yes);
}

void PlatformBrowserPageState::showInstalledExtensionsSheet()
{
    m_installs->showInstalledExtensionsSheet();
}

// Both strings pass through unchecked; what an unknown entry or action leads to is decided by the
// installs.
void PlatformBrowserPageState::runInstalledExtensionAction(const QString &entryId, const QString &action)
{
    m_installs->runInstalledExtensionAction(entryId, action);
}

void PlatformBrowserPageState::handleExtensionsPageResult(const QString &result)
{
    m_installs->handleExtensionsPageResult(result);
}

// Returned by value, so a caller holds a snapshot and has to ask again to see a change.
QVariantMap PlatformBrowserPageState::storeBanner() const
{
    return m_installs->storeBanner();
}

void PlatformBrowserPageState::installFromStoreBanner()
{
    m_installs->installFromStoreBanner();
}

void PlatformBrowserPageState::dismissStoreBanner()
{
    m_installs->dismissStoreBanner();
}

bool PlatformBrowserPageState::storeProgressShown() const
{
    return m_installs->storeProgressShown();
}

// Nothing is cached on the page: each read asks the installs afresh, as do the shown flag and the
// size line.
double PlatformBrowserPageState::storeProgressFraction() const
{
    return m_installs->storeProgressFraction();
}

QString PlatformBrowserPageState::storeProgressSizeLine() const
{
    return m_installs->storeProgressSizeLine();
}

void PlatformBrowserPageState::cancelStoreInstall()
{
    m_installs->cancelStoreInstall();
}

// Passes the id as well as the name, whereas searchUserScriptInstead() has only the name to go by.
void PlatformBrowserPageState::retryStoreInstall(const QString &id, const QString &name)
{
    m_installs->retryStoreInstall(id, name);
}

void PlatformBrowserPageState::searchUserScriptInstead(const QString &name)
{
    m_installs->searchUserScriptInstead(name);
}

} // namespace corvane::browser
