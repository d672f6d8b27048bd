// The extension runtime's life with its page: what it follows from the start, what a closed tab
// and the page's end take from it, and the request rules the page emulates.
#include "browser/extensionruntime.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/containerstoreservice.h"
#include "browser/extensionpopup.h"
#include "extensions/extensionserver.h"
#include "filtering/adrequestfilter.h"
#include "filtering/userscriptservice.h"

namespace corvane::browser {

ExtensionRuntime::ExtensionRuntime(std::unique_ptr<Page> page, BrowserPageSignals &out, QObject *parent)
    : QObject(parent), m_page(std::move(page)), m_signals(out)
{
}

ExtensionRuntime::~ExtensionRuntime() = default;

void ExtensionRuntime::start()
{
    // A change of the installed entries can change the emulated request rules.
    connect(&filtering::UserScriptService::instance(), &filtering::UserScriptService::events, this,
            &ExtensionRuntime::onUserScriptEvent);
    // The extensions' containers: loaded once, their changes handed to the pages.
    ContainerStoreService::instance().load();
    connect(&ContainerStoreService::instance(), &ContainerStoreService::events, this, &ExtensionRuntime::relayContainerEvent);
    // The extension server serves extension pages from here on; nothing waits for it.
    extensions::ExtensionServer::instance().start();
    // The installed extensions' backgrounds start once the page is up.
    startExtensionBackgroundsWhenReady();
}

void ExtensionRuntime::dispose()
{
    // The runtime's tables end with the page: open waiters get nothing.
    const auto waiters = std::exchange(m_contentReplyWaiters, {});
    for (ContentWaiter waiter : waiters)
        waiter.reply.complete(QJsonValue(QJsonValue::Null));
    m_earlyBundleTimer.cancel();
    m_earlyBundleScriptIds.clear();
    m_earlyBundleTabs.clear();
    m_servedExtensionLoads.clear();
    m_extensionPorts.clear();
    m_extensionDocumentIds.clear();
    m_committedRetryTabIds.clear();
    m_backgrounds.clear();
    m_backgroundOrder.clear();
    m_backgroundSpawns.clear();
    emit m_signals.backgroundViewsChanged();
}

void ExtensionRuntime::forgetTab(BrowserTab *tab)
{
    forgetRecentInjections(tab->id());
    m_documentStartScripts.remove(tab->id());
    forgetExtensionTab(tab);
}

QList<filtering::UserScript> ExtensionRuntime::emulatedNetworkRuleScripts(bool forPrivate) const
{
    QList<filtering::UserScript> entries;
    if (m_emulatedEntries) {
        entries = m_emulatedEntries();
    } else {
        // The rules of extensions the engine runs itself are the engine's.
        entries = filtering::UserScriptService::instance().scripts();
        entries.removeIf([this](const filtering::UserScript &e) { return m_nativeIds.contains(extensionKeyOf(e)); });
    }
    // A private tab has only the rules of extensions the user allowed there.
    return forPrivate ? filtering::AdRequestFilter::privateTabEntries(std::move(entries)) : entries;
}

} // namespace corvane::browser
