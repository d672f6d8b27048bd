#include "extensions/runtime/pagescripts.h"

#include "browser/browsertab.h"
#include "browser/logging.h"
#include "browser/pagescripttokens.h"
#include "browser/tablistmodel.h"
#include "extensions/extensionthemeservice.h"
#include "extensions/runtime/extensionruntime.h"
#include "filtering/dnrmatcher.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "platform/extensionids.h"
#include "platform/jsliteral.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "webview/browserauthpolicy.h"
#include "webview/urlrules.h"

#include <QDir>
#include <QRegularExpression>

namespace corvane::extensions {

using filtering::UserScript;
using filtering::UserScriptService;
using webview::IWebViewController;

namespace {

const QString kStart = QStringLiteral("document-start");
const QString kEnd = QStringLiteral("document-end");
const QString kIdle = QStringLiteral("document-idle");

// The address as the page's own location reports it, without its fragment.
QString committedForm(const QUrl &url) { return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded); }


} // namespace

PageScripts::PageScripts(ExtensionRuntime &runtime, UserScriptService &scripts, ExtensionThemeService &themes)
    : m_runtime(runtime)
    , m_scripts(scripts)
    , m_themes(themes)
{
}

bool PageScripts::mounted() const { return m_runtime.currentPage().isMounted(); }

void PageScripts::forgetTab(const QString &tabId)
{
    forgetRecentInjections(tabId);
    m_documentStartScripts.remove(tabId);
}

std::optional<webview::ScriptWorld> PageScripts::worldOfEntry(IWebViewController *view, const UserScript &entry)
{
    if (!view)
        return std::nullopt;
    // An extension's content scripts share its world; a user script has one to itself, where no
    // other script can reach its token, its requests or their answers.
    return browser::PageScriptTokens::of(view).worldOf(entry.isExtension() ? ExtensionRuntime::extensionKeyOf(entry).toLower()
                                                                           : browser::PageScriptTokens::userScriptOwner(entry.id));
}

QList<PageScripts::WorldScript> PageScripts::byWorld(IWebViewController *view, const QList<UserScript> &entries, bool forPrivate)
{
    QList<WorldScript> out;
    QList<QList<UserScript>> groups;
    for (const UserScript &entry : entries) {
        const std::optional<webview::ScriptWorld> world = worldOfEntry(view, entry);
        if (!world) {
            qCWarning(lcBrowser).noquote() << "[Userscript] no world left for" << entry.name << "in this tab";
            continue;
        }
        const auto at = std::find_if(out.cbegin(), out.cend(), [&world](const WorldScript &w) { return w.world == *world; });
        if (at == out.cend()) {
            out.append({*world, {}});
            groups.append({entry});
        } else {
            groups[at - out.cbegin()].append(entry);
        }
    }
    const QString prelude = m_runtime.earlyBundle().build(forPrivate).world;
    browser::PageScriptTokens &registry = browser::PageScriptTokens::of(view);
    for (qsizetype i = 0; i < out.size(); ++i) {
        QHash<QString, QString> tokens;
        for (const UserScript &entry : std::as_const(groups[i]))
            tokens.insert(entry.id, registry.mint(entry.id, out[i].world));
        out[i].source = prelude + m_scripts.buildInjectionJS(groups[i], tokens);
    }
    return out;
}

QList<UserScript> PageScripts::takeDueEntries(const browser::BrowserTab *tab, const QUrl &url, const QString &runAt)
{
    const QString address = url.toString();
    QList<UserScript> due;
    const qint64 now = platform::Clock::instance().nowMs();
    for (const UserScript &entry : m_scripts.matchingScripts(address, runAt, tab->isIncognito())) {
        const QString key = tab->id() + u'|' + address + u'|' + entry.id + u'|' + runAt;
        const auto it = m_recentInjections.constFind(key);
        if (it != m_recentInjections.cend() && now - *it < recentInjectionWindowMs)
            continue;
        m_recentInjections.insert(key, now);
        due.append(entry);
    }
    return due;
}

void PageScripts::forgetRecentInjections(const QString &tabId)
{
    const QString prefix = tabId + u'|';
    m_recentInjections.removeIf([&prefix](const QHash<QString, qint64>::iterator it) { return it.key().startsWith(prefix); });
}

void PageScripts::watch(browser::BrowserTab *tab, IWebViewController *controller)
{
    const QPointer<browser::BrowserTab> guard(tab);
    const QPointer<IWebViewController> view(controller);
    connect(controller, &IWebViewController::pageStarted, this, [this, guard, view](const QUrl &url) {
        // A new document: its page scripts get tokens of their own.
        if (view)
            browser::PageScriptTokens::of(view).documentStarted();
        // The bridge and the shim reach ordinary pages through the early bundle; a bundle rebuilt
        // since the tab got it is registered now.
        if (guard && view && mounted() && !m_runtime.currentPage().isVerificationSafeForTab(guard, url))
            m_runtime.installExtensionEarlyScriptNative(guard);
        // A runtime message came from this tab's document before it had an address: its extension
        // scripts of the document start get one more run in the document that now commits.
        if (guard && view && m_runtime.backgrounds().takeCommittedRetry(guard->id()) && mounted() && m_runtime.mayRunPageScripts(guard, url)) {
            for (const UserScript &entry : m_scripts.matchingScripts(url.toString(), kStart, guard->isIncognito())) {
                if (!entry.isExtension())
                    continue;
                qCInfo(lcBrowser).noquote() << "[Userscript] committed extension retry:" << entry.name;
                for (const WorldScript &run : byWorld(view, {entry}, guard->isIncognito())) {
                    view->runScript(run.source, run.world).then(this, [name = entry.name](const webview::ScriptResult &result) {
                        if (!result.ok && result.error != QLatin1StringView("the web view is gone")
                            && result.error != QLatin1StringView("the script gave no value"))
                            qCWarning(lcBrowser).noquote() << "[Userscript] committed extension retry" << name << "FAILED:" << result.error;
                    });
                }
            }
        }
    });
    connect(controller, &IWebViewController::pageFinished, this, [this, guard, view](const QUrl &url, bool ok) {
        // The document is in place; what the earlier ones were given is refused from now on.
        if (view && ok)
            browser::PageScriptTokens::of(view).documentLoaded();
        if (guard && view && ok)
            injectAfterLoad(guard, view, url);
    });
}

void PageScripts::prepareDocumentStart(browser::BrowserTab *tab, const QUrl &url)
{
    IWebViewController *controller = tab->controller();
    if (!controller)
        return;
    // The coming document's page scripts get tokens of their own.
    browser::PageScriptTokens::of(controller).beginNavigation();
    for (const QString &old : m_documentStartScripts.take(tab->id()))
        controller->removeDocumentCreationScript(old);
    if (!mounted() || !m_runtime.mayRunPageScripts(tab, url))
        return;
    const QList<UserScript> due = takeDueEntries(tab, url, kStart);
    if (due.isEmpty())
        return;
    // The engine has no commit event: the script is registered for the next document of the main
    // frame and runs only when that document is the one this navigation commits. Scripts run at
    // document creation before the root element exists; the entries run as soon as it does, which
    // is still before any script of the page.
    QStringList ids;
    for (const WorldScript &run : byWorld(controller, due, tab->isIncognito())) {
        const QString script =
            QStringLiteral("(function(){if(String(location.href).split('#')[0]!==%1)return;\nvar run=function(){\n")
                .arg(platform::jsStringLiteral(committedForm(url)))
            + run.source
            + QStringLiteral("};\nif(document.documentElement){run();return;}\n"
                             "var mo=new MutationObserver(function(){if(document.documentElement){mo.disconnect();run();}});\n"
                             "mo.observe(document,{childList:true});})();\n");
        if (const QString id = controller->addDocumentCreationScript(script, run.world, false); !id.isEmpty())
            ids.append(id);
    }
    if (!ids.isEmpty())
        m_documentStartScripts.insert(tab->id(), ids);
}

void PageScripts::injectAfterLoad(browser::BrowserTab *tab, IWebViewController *controller, const QUrl &url)
{
    if (!mounted() || !m_runtime.mayRunPageScripts(tab, url))
        return;
    const QList<UserScript> due = takeDueEntries(tab, url, kEnd) + takeDueEntries(tab, url, kIdle);
    if (due.isEmpty())
        return;
    for (const WorldScript &run : byWorld(controller, due, tab->isIncognito())) {
        controller->runScript(run.source, run.world).then(this, [](const webview::ScriptResult &result) {
            if (!result.ok && result.error != QLatin1StringView("the web view is gone"))
                qCWarning(lcBrowser).noquote() << "[UserScript] injection failed:" << result.error;
        });
    }
}


QString PageScripts::eventLogLine(const filtering::UserScriptEvent &event)
{
    return QStringLiteral("UserScriptEvent(kind=%1 script=%2)").arg(event.kind, event.script ? event.script->name : QStringLiteral("-"));
}

void PageScripts::onStoreEvent(const filtering::UserScriptEvent &event)
{
    if (!mounted())
        return;
    qCInfo(lcBrowser).noquote() << "[ExtEvents]" << eventLogLine(event);
    m_runtime.nativeExtensions().syncWindowsNativeExtensionEvent(event);
    m_runtime.invalidateExtensionEarlyBundle();
    if (event.kind == QLatin1StringView("reloaded")) {
        m_recentInjections.clear();
        return;
    }
    if (!event.script)
        return;
    const UserScript &entry = *event.script;
    const QString key = ExtensionRuntime::extensionKeyOf(entry);
    if (event.kind == QLatin1StringView("installed") || event.kind == QLatin1StringView("enabled")) {
        reinjectIntoOpenTabs(entry);
        return;
    }
    if (event.kind != QLatin1StringView("disabled") && event.kind != QLatin1StringView("removed"))
        return;
    // The group's entries are injected afresh at their next load, without the window.
    QList<UserScript> group = m_scripts.siblingsOf(entry);
    if (group.isEmpty())
        group.append(entry);
    for (const UserScript &member : std::as_const(group)) {
        const QStringList endings = {u'|' + member.id + u'|' + kStart, u'|' + member.id + u'|' + kEnd, u'|' + member.id + u'|' + kIdle};
        m_recentInjections.removeIf([&endings](const QHash<QString, qint64>::iterator it) {
            return std::any_of(endings.cbegin(), endings.cend(), [&it](const QString &e) { return it.key().endsWith(e); });
        });
    }
    m_themes.reset(key);
    if (event.kind != QLatin1StringView("removed"))
        return;
    m_runtime.backgrounds().dropBackgroundOf(key);
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString prefKey = QString::fromLatin1(ExtensionHostActions::kUninstallUrlPrefix) + key;
    const QString page = prefs.getString(prefKey).value_or(QString());
    prefs.remove(prefKey);
    const QString lower = page.toLower();
    if (!page.isEmpty() && mounted()
        && (lower.startsWith(QLatin1StringView("http://")) || lower.startsWith(QLatin1StringView("https://"))))
        m_runtime.currentPage().addNewTab(page);
}

void PageScripts::reinjectIntoOpenTabs(const UserScript &entry)
{
    const QList<UserScript> group = m_scripts.siblingsOf(entry);
    const qint64 now = platform::Clock::instance().nowMs();
    for (browser::BrowserTab *tab : m_runtime.currentPage().tabs()->tabs()) {
        IWebViewController *view = tab->controller();
        if (!view)
            continue;
        const QString address = !tab->localPageUrl().isEmpty() ? tab->localPageUrl() : tab->url();
        const QUrl url(address);
        if (address.isEmpty() || address == QLatin1StringView("about:blank") || !m_runtime.mayRunPageScripts(tab, url))
            continue;
        for (const UserScript &member : group) {
            if (!member.enabled || member.runAt == kStart)
                continue;
            const QList<UserScript> matching = m_scripts.matchingScripts(address, member.runAt, tab->isIncognito());
            if (std::none_of(matching.cbegin(), matching.cend(), [&member](const UserScript &m) { return m.id == member.id; }))
                continue;
            m_recentInjections.insert(tab->id() + u'|' + address + u'|' + member.id + u'|' + member.runAt, now);
            for (const WorldScript &run : byWorld(view, {member}, tab->isIncognito())) {
                view->runScript(run.source, run.world).then(this, [tabId = tab->id(), name = member.name](const webview::ScriptResult &result) {
                    if (!result.ok && result.error != QLatin1StringView("the web view is gone")
                        && result.error != QLatin1StringView("the script gave no value"))
                        qCWarning(lcBrowser).noquote()
                            << QStringLiteral("[ExtEvents]   inject FAILED on tab=%1 script=%2:").arg(tabId, name) << result.error;
                });
            }
            qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtEvents]   %1 re-injected on tab=%2 url=%3 script=%4")
                                               .arg(member.runAt, tab->id(), address, member.name);
        }
    }
}

} // namespace corvane::extensions
