// Extensions' tab actions: opening tabs and options pages from a tab's extension channel, the tab
// list as extensions see it (one window, tab id = index + 1, private tabs only for extensions that
// run there), and running an extension's code in a tab it may script.
#include "extensions/extensiontabactions.h"

#include "extensions/runtime/extensionruntime.h"

#include "browser/browsertab.h"
#include "extensions/extensionbridgejson.h"
#include "extensions/extensionmessages.h"
#include "browser/logging.h"
#include "browser/tablistmodel.h"
#include "filtering/hostpermissions.h"
#include "filtering/userscriptservice.h"
#include "webview/browserauthpolicy.h"
#include "webview/urlrules.h"

#include <QJsonArray>

#include <QCoroFuture>

#include <cmath>

namespace corvane::extensions {

using filtering::UserScript;
using filtering::UserScriptService;
using webview::ScriptResult;
using webview::ScriptWorld;

namespace {

// Keeps long addresses from flooding the log: 121 characters become the first 120 and an ellipsis.
QString forLog(const QString &url) { return url.size() > 120 ? url.left(120) + QStringLiteral("…") : url; }

} // namespace

ExtensionTabActions::ExtensionTabActions(Runtime runtime)
    : m_runtime(std::move(runtime))
{
}

std::optional<int> ExtensionTabActions::requestedTabIndex(const QJsonValue &tabId)
{
    return extmessages::tabIndexOf(tabId);
}

// Decides whether the tab exists at all for the extension; seesTabContents() decides separately
// about its address and title. A null tab is not seen.
bool ExtensionTabActions::seesTab(const UserScript &entry, const browser::BrowserTab *tab)
{
    return tab && (!tab->isIncognito() || entry.runsInPrivate());
}

// The tab extensions are told is active. An extension's own page opened from a web tab stands for
// that web tab: with a web page at 0 and an extension page opened from it at 1, current index 1
// gives 0. The walk goes on through several such pages, and the set of visited ids ends it if
// openers form a loop.
int ExtensionTabActions::activeTabIndex() const
{
    int a = currentIndex();
    QSet<QString> seen;
    while (a >= 0 && a < tabs()->count()) {
        const browser::BrowserTab *tab = tabs()->at(a);
        if (!ExtensionRuntime::isExtensionOwnPage(QUrl(tab->url())) || tab->openerTabId().isEmpty() || seen.contains(tab->id()))
            break;
        // Openers are remembered by id, since indexes shift as tabs open and close, so the
        // position is looked up anew.
        int opener = -1;
        for (int i = 0; i < tabs()->count(); ++i) {
            if (tabs()->at(i)->id() == tab->openerTabId())
                opener = i;
        }
        if (opener < 0)
            break;
        seen.insert(tab->id());
        a = opener;
    }
    if (a >= 0 && a < tabs()->count() && !ExtensionRuntime::isExtensionOwnPage(QUrl(tabs()->at(a)->url())))
        return a;
    // Reached when the walk ends on an extension page, for example one whose opener was closed.
    // The last tab that shows something else is taken, and -1 means there is none.
    for (int i = tabs()->count() - 1; i >= 0; --i) {
        if (!ExtensionRuntime::isExtensionOwnPage(QUrl(tabs()->at(i)->url())))
            return i;
    }
    return -1;
}

// Address and title are shown to an extension with the "tabs" permission, to one with host access
// to the page, and to the one the page belongs to.
bool ExtensionTabActions::seesTabContents(const UserScript &entry, const browser::BrowserTab *tab) const
{
    if (!tab)
        return false;
    const QUrl url(tab->url());
    if (ExtensionNetwork::extensionHasPermission(entry, QStringLiteral("tabs")) || filtering::HostPermissions::of(entry).grants(url))
        return true;
    // An empty key is ruled out first, so an entry without one gains nothing from this comparison.
    const QString own = ExtensionRuntime::extensionKeyOf(entry).toLower();
    return !own.isEmpty() && m_runtime.extensionIdOfPage(url) == own;
}

// The index must be valid, as the tab is used unchecked; queryTabs() tests it before calling. The
// active index is passed in, so that one answer marks its tabs by a single activeTabIndex()
// result.
QJsonObject ExtensionTabActions::tabObject(int index, int activeIndex, bool withContents) const
{
    const browser::BrowserTab *tab = tabs()->at(index);
    const bool active = index == activeIndex;
    QJsonObject object{{QStringLiteral("id"), index + 1},
                       {QStringLiteral("index"), index},
                       {QStringLiteral("active"), active},
                       {QStringLiteral("highlighted"), active},
                       {QStringLiteral("incognito"), tab->isIncognito()},
                       {QStringLiteral("pinned"), tab->isPinned()},
                       {QStringLiteral("windowId"), 1},
                       {QStringLiteral("status"), tab->isLoading() ? QStringLiteral("loading") : QStringLiteral("complete")}};
    // Without access the two members are left out rather than sent empty, so a script finds them
    // undefined.
    if (withContents) {
        object.insert(QStringLiteral("url"), tab->url());
        object.insert(QStringLiteral("title"), tab->title());
    }
    return object;
}

QJsonObject ExtensionTabActions::queryTabs(const QJsonObject &request, const UserScript &entry) const
{
    const int active = activeTabIndex();
    QJsonArray list;
    // A tab asked for by id skips the query filters and may be an extension's page, which the list
    // below leaves out. An id out of range or of an unseen tab gives an empty list, not an error.
    if (const std::optional<int> n = requestedTabIndex(request.value(u"tabId"))) {
        if (*n >= 0 && *n < tabs()->count() && seesTab(entry, tabs()->at(*n)))
            list.append(tabObject(*n, active, seesTabContents(entry, tabs()->at(*n))));
        return {{QStringLiteral("tabs"), list}};
    }
    const QJsonObject query = request.value(u"query").toObject();
    for (int i = 0; i < tabs()->count(); ++i) {
        const browser::BrowserTab *tab = tabs()->at(i);
        if (ExtensionRuntime::isExtensionOwnPage(QUrl(tab->url())) || !seesTab(entry, tab))
            continue;
        if (query.value(u"active").toBool(false) && i != active)
            continue;
        // These filters count only when given as a boolean: pinned false keeps the unpinned tabs,
        // while a missing member keeps both kinds.
        if (query.value(u"pinned").isBool() && query.value(u"pinned").toBool() != tab->isPinned())
            continue;
        if (query.value(u"incognito").isBool() && query.value(u"incognito").toBool() != tab->isIncognito())
            continue;
        list.append(tabObject(i, active, seesTabContents(entry, tab)));
    }
    return {{QStringLiteral("tabs"), list}};
}

// Request and entry are taken by value because the coroutine is suspended while the script runs,
// and references could outlive the caller's objects. An empty object means there was nothing to
// run or no tab to run it in; a refusal or a failed script comes back under "error".
QCoro::Task<QJsonObject> ExtensionTabActions::execInTab(QJsonObject request, UserScript entry)
{
    const QString code = request.value(u"code").toString();
    // When no index can be read from the request, the code goes to the current tab. The range
    // check below covers both sources.
    const int index = requestedTabIndex(request.value(u"tabId")).value_or(currentIndex());
    if (code.isEmpty() || index < 0 || index >= tabs()->count())
        co_return QJsonObject();
    browser::BrowserTab *tab = tabs()->at(index);
    if (!tab->controller() || !seesTab(entry, tab))
        co_return QJsonObject();
    // Host access is required here even of an extension with the "tabs" permission, which opens
    // address and title but not the page itself.
    if (!filtering::HostPermissions::of(entry).grants(QUrl(tab->url()))) {
        qCInfo(lcBrowser).noquote() << "[ExtBridge] execInActiveTab refused: no host permission for"
                                    << QUrl(tab->url()).adjusted(QUrl::RemoveQuery | QUrl::RemovePath).toString();
        co_return QJsonObject{{QStringLiteral("error"), QStringLiteral("Cannot access contents of the page. Extension manifest must request permission to access the respective host.")}};
    }
    const QString script = extmessages::tabScriptWrapper(code);
    // In the extension's own world of the tab, as its content scripts run: the page neither sees
    // the code nor reaches its value.
    const std::optional<ScriptWorld> world = PageScripts::worldOfEntry(tab->controller(), entry);
    if (!world)
        co_return QJsonObject{{QStringLiteral("error"), QStringLiteral("no script world left in the tab")}};
    // The tab may be closed or moved during the wait, so only the script's result is used
    // afterwards.
    const ScriptResult ran = co_await tab->controller()->runScript(script, *world);
    if (!ran.ok)
        co_return QJsonObject{{QStringLiteral("error"), ran.error}};
    co_return extmessages::tabScriptAnswer(ran.json);
}

// The checks run in order: the options page needs no address, refused addresses drop out next,
// sign-in pages go to their own popup, and what remains becomes a child tab of the calling tab.
void ExtensionTabActions::openTab(browser::BrowserTab *tab, const QString &action, const QJsonObject &request,
                                  const UserScript &entry)
{
    if (action == QLatin1StringView("openOptions")) {
        m_runtime.showOptions(entry);
        return;
    }
    const QString url = request.value(u"url").toString();
    if (m_runtime.isInternalFile(QUrl(url)) || !m_runtime.mayOpenFor(entry, QUrl(url))) {
        qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtBridge:content] suppressed openTab of extension-internal url=") + forLog(url);
        return;
    }
    // Comes after the refusal above, so a sign-in address must also be one the extension may open.
    if (webview::BrowserAuthPolicy::isIdentityProviderUrl(url)) {
        qCInfo(lcBrowser).noquote() << "[ExtBridge:content] openTab → tracked OAuth popup:" << forLog(url);
        m_runtime.openSignInPopup(tab, url);
        return;
    }
    if (url.isEmpty() || !m_runtime.mounted())
        return;
    const QJsonValue active = request.value(u"active");
    // Only an explicit false opens the tab in the background; a missing value, or the text
    // "false", leaves it in front.
    const bool foreground = !(active.isBool() && !active.toBool());
    if (!m_runtime.openChildTab(url, tab, foreground))
        qCInfo(lcBrowser).noquote() << "[ExtBridge:content] openTab child-tab open failed — refused address";
    else
        qCInfo(lcBrowser).noquote() << "[ExtBridge:content] openTab → managed child tab:" << forLog(url);
}

} // namespace corvane::extensions
