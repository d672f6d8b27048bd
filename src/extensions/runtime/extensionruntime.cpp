// The extension runtime's life with its page: what it follows from the start, what a closed tab
// and the page's end take from it, and the request rules the page emulates.
#include "extensions/runtime/extensionruntime.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/containerstoreservice.h"
#include "browser/pagescripttokens.h"
#include "extensions/extensionbridgejson.h"
#include "extensions/extensionpopup.h"
#include "extensions/pageextensioninstalls.h"
#include "browser/tablistmodel.h"
#include "extensions/extensionserver.h"
#include "filtering/adfilterservice.h"
#include "filtering/adrequestfilter.h"
#include "filtering/hostpermissions.h"
#include "filtering/userscriptservice.h"
#include "platform/paths.h"
#include "platform/extensionids.h"
#include "platform/prefsstore.h"
#include "webview/browserauthpolicy.h"
#include "webview/urlrules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace corvane::extensions {

namespace {

// What the runtime works in while no page is open: nothing is mounted, no tab and no view.
class NoPage final : public ExtensionRuntime::Page {
public:
    // Makes the runtime's mounted() false, so work guarded by it, such as relayContainerEvent,
    // stops before it reaches a tab.
    bool isMounted() const override { return false; }
    browser::PlatformBrowserPageState *state() override { return nullptr; }
    // An empty list rather than null, because callers such as isPrivateView loop over
    // tabs()->tabs() without a null check or a mounted() check.
    browser::TabListModel *tabs() const override { return &m_tabs; }
    int currentIndex() const override { return -1; }
    browser::BrowserTab *activeTab() const override { return nullptr; }
    browser::BrowserTab *addNewTab(const QString &) override { return nullptr; }
    browser::BrowserTab *openChildTab(const QString &, browser::BrowserTab *, bool) override { return nullptr; }
    browser::BrowserTab *openChildFromActiveTab(const QString &) override { return nullptr; }
    void openOAuthPopupForTab(browser::BrowserTab *, const QString &) override {}
    // No sign-in can run without a page, so the waiter is answered with nullopt at once, before
    // the caller has received the returned id of 0. A caller must not count on having the id when
    // its waiter runs.
    quint64 addPendingAuthFlow(const QString &, AuthWaiter waiter, const QString &) override
    {
        if (waiter)
            waiter(std::nullopt);
        return 0;
    }
    void removePendingAuthFlow(quint64) override {}
    void countBlockedPopup() override {}
    bool hadRecentUserGesture(const QString &, int) const override { return false; }
    bool isVerificationSafeForTab(const browser::BrowserTab *, const QUrl &) const override { return false; }
    // A future that is already finished, so whoever waits on it gets false at once instead of
    // hanging.
    QFuture<bool> safeRunJS(webview::IWebViewController *, const QString &, const QString &, webview::ScriptWorld) override
    {
        return QtFuture::makeReadyFuture(false);
    }
    bool makesViews() const override { return false; }
    webview::IWebViewController *makeView(browser::BrowserTab *) override { return nullptr; }

private:
    // Mutable because tabs() is const yet hands out a pointer through which the list can be
    // changed.
    mutable browser::TabListModel m_tabs;
};

} // namespace

// The callbacks given to the owners ask mounted(), tabs() and the like at call time and hold no
// page themselves, so they follow the page attached last without being set again. The empty page
// is built before the owners that take these callbacks, so currentPage() already has something to
// return if one of them calls early.
ExtensionRuntime::ExtensionRuntime(RuntimeServices services, QObject *parent)
    : browser::ExtensionRuntimeView(parent)
    , m_services(services)
    , m_noPage(std::make_unique<NoPage>())
    , m_noPageSignals(std::make_unique<browser::BrowserPageSignals>())
    , m_native({.mounted = [this] { return mounted(); },
                .firstView = [this]() -> webview::IWebViewController * {
                    // The first tab in list order that has a view, which need not be the active
                    // one; null when no tab has a view yet.
                    for (const browser::BrowserTab *tab : tabs()->tabs()) {
                        if (tab->controller())
                            return tab->controller();
                    }
                    return nullptr;
                },
                .rulesChanged =
                    [this] {
                        // Two readers depend on which entries run natively: the ad filter's
                        // request entries and the early bundle, which is built from
                        // emulatedNetworkRuleScripts(). Telling just one of them would leave the
                        // other with the old split of rules.
                        m_services.adFilters.noteRequestEntriesChanged();
                        invalidateExtensionEarlyBundle();
                    }},
               services.scripts)
    , m_earlyBundle({.mounted = [this] { return mounted(); },
                     .tabs = [this] { return tabs()->tabs(); },
                     .emulatedEntries = [this](bool forPrivate) { return emulatedNetworkRuleScripts(forPrivate); },
                     .verificationPage = [this](const browser::BrowserTab *tab, const QUrl &url) { return isVerificationSafeForTab(tab, url); },
                     .allowlistedHosts = [this] { return m_services.adFilters.allowlistedHosts(); },
                     .isAllowlisted = [this](const QString &host) { return m_services.adFilters.isAllowlisted(host); }})
    , m_tabActions({.mounted = [this] { return mounted(); },
                    .tabs = [this] { return tabs(); },
                    .currentIndex = [this] { return currentIndex(); },
                    .openChildTab = [this](const QString &address, browser::BrowserTab *opener, bool foreground) { return openChildTab(address, opener, foreground); },
                    .openSignInPopup = [this](browser::BrowserTab *opener, const QString &address) { openOAuthPopupForTab(opener, address); },
                    .showOptions = [this](const filtering::UserScript &entry) { showExtensionInlinePage(entry, false); },
                    .extensionIdOfPage = [this](const QUrl &url) { return extensionIdOfPage(url); },
                    .isInternalFile = [this](const QUrl &url) { return isExtensionInternalFileUrl(url); },
                    .mayOpenFor = [this](const filtering::UserScript &caller, const QUrl &url) { return mayOpenFor(caller, url); }})
    , m_userScriptChannel(*this, services.scripts, platform::PrefsStore::instance())
    , m_popups(*this)
    , m_pages(*this)
    , m_pageScripts(*this, services.scripts, services.themes)
    , m_network(*this, services.scripts)
    , m_hostActions(*this, services.containers, services.themes, platform::PrefsStore::instance(), services.downloads)
    , m_contentMessages(*this)
    , m_backgrounds(*this)
    , m_bridge(*this)
{
}

ExtensionRuntime::~ExtensionRuntime() = default;

std::unique_ptr<browser::PageInstalls> ExtensionRuntime::makeInstalls(std::unique_ptr<browser::ExtensionInstallsPage> page, browser::BrowserPageSignals &out)
{
    return std::make_unique<PageExtensionInstalls>(std::move(page), out, *this);
}

browser::ExtensionPopupView *ExtensionRuntime::popupObject() const { return m_popups.current(); }

// The reference stays good while more pages attach, since the vector holds pointers to the pages,
// but it dies with the detach of that page. Don't keep it across a co_await; ask again.
ExtensionRuntime::Page &ExtensionRuntime::currentPage() const
{
    return m_attached.empty() ? *m_noPage : *m_attached.back().page;
}

browser::BrowserPageSignals &ExtensionRuntime::pageSignals() const
{
    return m_attached.empty() ? *m_noPageSignals : *m_attached.back().out;
}

// The page's signals object doubles as its key: detachPage finds the entry by this address. It is
// held as a plain pointer, so it must live until the page is detached.
void ExtensionRuntime::attachPage(std::unique_ptr<Page> page, browser::BrowserPageSignals &out)
{
    m_attached.push_back({std::move(page), &out});
    // The page is already in the list here, so what start() sets off sees it as the current page.
    // The flag is false again after dispose(), which is how a page opened after the last one
    // closed starts the runtime anew.
    if (!m_started)
        start();
}

void ExtensionRuntime::detachPage(const browser::BrowserPageSignals &out)
{
    // Signals that belong to no attached page match nothing, so detaching the same page twice does
    // no harm.
    const auto it = std::find_if(m_attached.begin(), m_attached.end(), [&out](const Attached &a) { return a.out == &out; });
    if (it == m_attached.end())
        return;
    // The popup shown over that page goes with it.
    if (m_popups.current() && m_popups.current()->parent() == &out)
        closeExtensionPopup();
    // Must be worked out before erase(), which invalidates the iterator. With pages A and B
    // attached in that order, closing A gives false and B simply stays current; closing B gives
    // true, and A is told below to lay out the background views.
    const bool worked = std::next(it) == m_attached.end();
    m_attached.erase(it);
    if (m_attached.empty()) {
        // The list is empty by now, so dispose() and what it calls see the empty page, not the one
        // that is going.
        dispose();
        return;
    }
    // The page below lays the background views out from now on.
    if (worked)
        emit pageSignals().backgroundViewsChanged();
}

// Doesn't check m_started itself; attachPage does that. It can run more than once in the runtime's
// life, as each dispose() is followed by a new start with the next page.
void ExtensionRuntime::start()
{
    m_started = true;
    // A change of the installed entries can change the emulated request rules.
    connect(&m_services.scripts, &filtering::UserScriptService::events, &m_pageScripts, &PageScripts::onStoreEvent,
            Qt::UniqueConnection);
    // The extensions' containers: loaded once, their changes handed to the pages.
    m_services.containers.load();
    connect(&m_services.containers, &browser::ContainerStoreService::events, this, &ExtensionRuntime::relayContainerEvent,
            Qt::UniqueConnection);
    // The extension server serves extension pages from here on; nothing waits for it.
    m_services.server.start();
    // The installed extensions' backgrounds start once the page is up.
    m_backgrounds.startExtensionBackgroundsWhenReady();
}

// The store and container connections stay up, and so does the server. Container events that
// arrive without a page are dropped by the mounted() check in relayContainerEvent.
void ExtensionRuntime::dispose()
{
    // The runtime's tables end with the last page: open waiters get nothing.
    m_started = false;
    m_contentMessages.clear();
    m_earlyBundle.clear();
    m_pages.clear();
    m_backgrounds.clear();
    // Reached from detachPage with no page left, this goes out on the placeholder signals of
    // pageSignals(), not on those of the closed page.
    emit pageSignals().backgroundViewsChanged();
}

// The tab must still be alive: three of the owners take its id and the early bundle takes the
// pointer itself.
void ExtensionRuntime::forgetTab(browser::BrowserTab *tab)
{
    m_pageScripts.forgetTab(tab->id());
    m_earlyBundle.forgetTab(tab);
    m_pages.forgetTab(tab->id());
    m_contentMessages.forgetTab(tab->id());
}

// An empty function brings back the default choice from the installed entries. The bundle is
// invalidated either way, since it was built from the former entries.
void ExtensionRuntime::setEmulatedNetworkRuleScripts(EmulatedEntriesSource source)
{
    m_emulatedEntries = std::move(source);
    invalidateExtensionEarlyBundle();
}

QList<filtering::UserScript> ExtensionRuntime::emulatedNetworkRuleScripts(bool forPrivate) const
{
    QList<filtering::UserScript> entries;
    if (m_emulatedEntries) {
        // What a set source returns is taken as it is; entries of natively run extensions are not
        // removed from it. The private-tab filter below still applies.
        entries = m_emulatedEntries();
    } else {
        // The rules of extensions the engine runs itself are the engine's.
        entries = m_services.scripts.scripts();
        // Without this an extension moved to the engine would have its rules applied twice, once
        // by the engine and once by the page's emulation.
        entries.removeIf([this](const filtering::UserScript &e) { return m_native.runsNatively(extensionKeyOf(e)); });
    }
    // A private tab has only the rules of extensions the user allowed there.
    return forPrivate ? filtering::AdRequestFilter::privateTabEntries(std::move(entries)) : entries;
}

// Compares cleaned paths without resolving links, and doesn't need the file to exist.
// extensionIdOfPage is the stricter one, as it resolves links and wants a valid id.
bool ExtensionRuntime::isExtensionInternalFileUrl(const QUrl &url) const
{
    if (m_services.server.isServedUrl(url))
        return true;
    if (!url.isLocalFile())
        return false;
    const QString root = QDir::cleanPath(platform::Paths::instance().extensionsDir());
    // Cleaning folds the dot segments before the prefix test: with the root /p/ext, the path
    // /p/ext/../other/a.html becomes /p/other/a.html and doesn't match.
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    // The added slash keeps a sibling out: /p/extra/a.html starts with /p/ext but not with
    // /p/ext/.
    return path.startsWith(root + u'/');
}

bool ExtensionRuntime::mayOpenFor(const filtering::UserScript &caller, const QUrl &url) const
{
    // Ordinary web addresses end here and may be opened by any caller.
    if (!isExtensionOwnPage(url) && !isExtensionInternalFileUrl(url))
        return true;
    const QString owner = extensionIdOfPage(url);
    // extensionIdOfPage answers in lower case, so the caller's key is lowered to match. An
    // internal page that belongs to no extension, such as a qrc: address, has an empty owner and
    // is refused to every caller.
    return caller.isExtension() && !owner.isEmpty() && owner == extensionKeyOf(caller).toLower();
}

bool ExtensionRuntime::isPrivateView(const webview::IWebViewController *view) const
{
    if (!view)
        return false;
    if (view->isOffTheRecord())
        return true;
    // A view that isn't off the record itself is private if its tab is. Only the current page's
    // tabs are searched, so a background's view, which sits in no tab list, is judged by the check
    // above alone.
    for (const browser::BrowserTab *tab : tabs()->tabs()) {
        if (tab->controller() == view)
            return tab->isIncognito();
    }
    return false;
}

void ExtensionRuntime::relayContainerEvent(const browser::ContainerEvent &event)
{
    if (!mounted())
        return;
    const QString kind = event.type == browser::ContainerEventType::Created   ? QStringLiteral("created")
                         : event.type == browser::ContainerEventType::Updated ? QStringLiteral("updated")
                                                                              : QStringLiteral("removed");
    // Both values go in as JSON text, and the two-argument arg() fills them in one pass, so a %1
    // or %2 inside a container's name is not replaced. The guard and the try make the call
    // harmless in a page without the handler.
    const QString script = QStringLiteral("(function(){try{window.__cvContainerEvent&&window.__cvContainerEvent(%1,%2);}catch(e){}})();true;")
                               .arg(extjson::jsonText(QJsonValue(kind)), extjson::jsonText(event.container.toJson()));
    // Extension pages have the API in their own world; content scripts in their extensions' worlds.
    for (browser::BrowserTab *tab : tabs()->tabs()) {
        webview::IWebViewController *view = tab->controller();
        if (!view)
            continue;
        // An extension's own page is served in the main world and then skipped, so it doesn't get
        // the event again through the loop over script worlds.
        if (!extensionIdOfPage(view->url()).isEmpty()) {
            view->runScript(script, webview::ScriptWorld::Main);
            continue;
        }
        for (const webview::ScriptWorld world : browser::PageScriptTokens::of(view).worlds())
            view->runScript(script, world);
    }
    for (QObject *background : m_backgrounds.backgroundViews()) {
        if (auto *view = qobject_cast<webview::IWebViewController *>(background))
            view->runScript(script, webview::ScriptWorld::Main);
    }
}

QStringList ExtensionRuntime::defaultExtensionStoreHosts()
{
    return {QStringLiteral("chromewebstore.google.com"), QStringLiteral("chrome.google.com/webstore"),
            QStringLiteral("microsoftedge.microsoft.com/addons"), QStringLiteral("addons.opera.com"),
            QStringLiteral("addons.mozilla.org"), QStringLiteral("addons.thunderbird.net")};
}

bool ExtensionRuntime::isExtensionStoreUrl(const QUrl &url)
{
    const QString text = url.toString().toLower();
    // A stored list replaces the built-in one as a whole; the two are not merged.
    const QStringList hosts =
        platform::PrefsStore::instance().getStringList(QString::fromLatin1(kExtensionStoreHostsKey)).value_or(defaultExtensionStoreHosts());
    return std::any_of(hosts.cbegin(), hosts.cend(), [&text](const QString &host) {
        const QString h = host.trimmed().toLower();
        return !h.isEmpty() && text.contains(h);
    });
}

bool ExtensionRuntime::isExtensionOwnPage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("chrome-extension") || scheme == QLatin1StringView("chrome")
        || scheme == QLatin1StringView("devtools") || scheme == QLatin1StringView("qrc")
        || scheme == QLatin1StringView("corvane") || scheme == QLatin1StringView("corvane-popup"))
        return true;
    // Being static, this can't ask the running server and goes by the host name alone: a host that
    // yields an extension id counts as an extension's origin.
    if ((scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")) && platform::extensionIdOfHost(url.host()))
        return true;
    if (url.isLocalFile()) {
        const QString root = QDir::cleanPath(platform::Paths::instance().extensionsDir()) + u'/';
        return QDir::cleanPath(url.toLocalFile()).startsWith(root);
    }
    return false;
}

bool ExtensionRuntime::isOAuthSensitiveUrl(const QUrl &url)
{
    // As with the store hosts, a stored list takes the place of the default sites. The identity
    // providers are passed along in either case.
    const QStringList sites = platform::PrefsStore::instance()
                                  .getStringList(QString::fromLatin1(kOAuthSensitiveSitesKey))
                                  .value_or(webview::UrlRules::defaultOAuthSensitiveSites());
    return webview::UrlRules::isOAuthSensitiveUrl(url, sites, webview::BrowserAuthPolicy::identityProviders());
}

bool ExtensionRuntime::mayRunPageScripts(const browser::BrowserTab *tab, const QUrl &url) const
{
    // The scheme test comes first because it is cheap and settles about:, data: and blob: pages
    // with a no. The checks after it short-circuit, so the settings are read only for addresses
    // that got past the earlier ones.
    const QString scheme = url.scheme().toLower();
    // Only documents of the web and local files; the app's own pages (scanner included) never.
    if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https") && scheme != QLatin1StringView("file")
        && scheme != QLatin1StringView("ftp"))
        return false;
    return !webview::UrlRules::isInternalScannerUrl(url.toString()) && !filtering::UserScriptService::isDirectUserScriptUrl(url.toString())
           && !isExtensionOwnPage(url)
           && !isOAuthSensitiveUrl(url) && !isVerificationSafeForTab(tab, url) && !isExtensionStoreUrl(url);
}

// Entries without an extension id fall back to their own id. Tables keyed by this must be looked
// up through it too, not through entry.id.
QString ExtensionRuntime::extensionKeyOf(const filtering::UserScript &entry)
{
    return filtering::UserScriptService::extensionIdOf(entry).value_or(entry.id);
}

QString ExtensionRuntime::extensionIdOfPage(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("chrome-extension"))
        return platform::isExtensionId(url.host().toLower()) ? url.host().toLower() : QString();
    // Only the server can tell which extension an http address belongs to. An https address falls
    // through to the empty result at the end.
    if (scheme == QLatin1StringView("http"))
        return m_services.server.extIdFromUrl(url).value_or(QString());
    if (url.isLocalFile()) {
        // A file of the extension's own folder, compared as canonical paths (links resolved).
        const QString rootPath = QFileInfo(platform::Paths::instance().extensionsDir()).canonicalFilePath();
        QFileInfo file(url.toLocalFile());
        // A missing file has no canonical path, so its cleaned absolute path is compared instead.
        const QString path = file.exists() ? file.canonicalFilePath() : QDir::cleanPath(file.absoluteFilePath());
        if (rootPath.isEmpty() || !path.startsWith(rootPath + u'/'))
            return {};
        const QString inside = path.mid(rootPath.size() + 1);
        const QString id = inside.section(u'/', 0, 0).toLower();
        // The folder itself is no page: something must follow the id and its slash. For an id of
        // 32 characters, the id plus /a.html has 39 characters, more than 33, and passes; the bare
        // folder has 32 and gives nothing.
        if (inside.size() <= id.size() + 1 || !platform::isExtensionId(id))
            return {};
        return id;
    }
    return {};
}

} // namespace corvane::extensions
