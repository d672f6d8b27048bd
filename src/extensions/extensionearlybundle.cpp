// The extension early bundle: the user-script bridge, the extension API shim and the request rules,
// registered in every tab at document creation so they are there before the page's own scripts.
// Two registrations per tab: the bridge and shim need the channels of the application world,
// while the rules wrap the page's own fetch and XHR in its world.
#include "extensions/extensionearlybundle.h"

#include "browser/browsertab.h"
#include "browser/logging.h"
#include "browser/pagescripttokens.h"
#include "filtering/dnrcompiler.h"
#include "filtering/userscriptservice.h"
#include "platform/extensionids.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::extensions {

using filtering::UserScriptService;

namespace {

QString jsonArray(const QStringList &items)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
}

// Runs body only in ordinary web pages: not on extension origins (they have their API from the
// server), sign-in hosts and paths, the guard hosts, or while the page's verification marker holds.
QString guarded(const QString &body, const QStringList &hosts)
{
    return QStringLiteral(
               "(function(){try{\n"
               "var h=String(location.hostname||'').toLowerCase(),low=String(location.href||'').toLowerCase(),"
               "p=String(location.pathname||'').toLowerCase();\n"
               "if(low.indexOf('http')!==0)return;\n"
               "try{var m=Number(localStorage.getItem('__corvane_cf_safe_until')||0);if(m>Date.now())return;"
               "if(m)localStorage.removeItem('__corvane_cf_safe_until');}catch(e){}\n"
               "if(/^%2\\.localhost$/.test(h)||(h==='127.0.0.1'&&/^\\/%2(\\/|$)/.test(p)))return;\n"
               "if(/^(accounts|login|auth)\\./.test(h))return;\n"
               "var g=%1;for(var i=0;i<g.length;i++){var x=String(g[i]||'').toLowerCase();"
               "if(x&&(h===x||h.slice(-x.length-1)==='.'+x))return;}\n"
               "if(/\\/(login|logout|signin|sign-in|signup|oauth|sso)(\\/|\\?|#|$)/.test(low))return;\n"
               "if(/fedcm|accountchooser|servicelogin|\\/gsi\\//.test(low))return;\n")
               .arg(jsonArray(hosts), platform::kExtensionIdForm)
           + body + QStringLiteral("\n}catch(e){}})();\n");
}

} // namespace

QStringList ExtensionEarlyBundle::defaultGuardHosts()
{
    return {QStringLiteral("accounts.google.com"), QStringLiteral("appleid.apple.com"),
            QStringLiteral("chromewebstore.google.com"), QStringLiteral("chrome.google.com"),
            QStringLiteral("addons.mozilla.org"), QStringLiteral("microsoftedge.microsoft.com"),
            QStringLiteral("chatgpt.com"), QStringLiteral("chat.openai.com"),
            QStringLiteral("gemini.google.com"), QStringLiteral("bard.google.com")};
}

ExtensionEarlyBundle::ExtensionEarlyBundle(Runtime runtime, QObject *parent)
    : QObject(parent)
    , m_runtime(std::move(runtime))
{
}

ExtensionEarlyBundle::Scripts ExtensionEarlyBundle::build(bool forPrivate)
{
    std::optional<Scripts> &cached = m_built[forPrivate ? 1 : 0];
    if (cached)
        return *cached;
    const QStringList hosts = platform::PrefsStore::instance()
                                  .getStringList(QString::fromLatin1(kGuardHostsKey))
                                  .value_or(defaultGuardHosts());
    static const QList<filtering::DnrRule> none;
    const QList<filtering::UserScript> entries = m_runtime.emulatedEntries(forPrivate);
    // The ad filter's network rules are the request hook's alone (it sees every request of the page);
    // the page gets the emulated entries' rules, for the header changes the hook cannot make.
    const QList<filtering::DnrRule> &extra = none;
    const QString rules = filtering::DnrCompiler::buildInterceptorJs(entries, extra);
    const QString allowlisted = QStringLiteral("var allow=%1,skip=false;for(var j=0;j<allow.length;j++){"
                                               "var a=String(allow[j]||'').toLowerCase();"
                                               "if(a&&(h===a||h.slice(-a.length-1)==='.'+a)){skip=true;break;}}\n")
                                    .arg(jsonArray(m_runtime.allowlistedHosts()));
    Scripts bundle;
    // The header rules of the content scripts' fetch live in their own world, where the page can
    // neither see nor make them; an allowlisted site gets none, as it gets no page rules.
    const QString headerRules = QStringLiteral("try{") + allowlisted + QStringLiteral("if(!skip){\n")
                                + filtering::DnrCompiler::buildHeaderRulesJs(entries, extra) + QStringLiteral("\n}}catch(e){}\n");
    // The scripts run before the root element exists; the bridge waits for it, still ahead of the
    // page's first script. A content script's world gets the bridge alone: the extension pages'
    // API is not its own, and would put areas without the world's token over its storage.
    bundle.world = QStringLiteral("if(!window.__cvWorldPrelude){Object.defineProperty(window,'__cvWorldPrelude',{value:true});\n")
                   + headerRules + UserScriptService::buildGMBridge() + QStringLiteral("\n}\n");
    bundle.isolated = guarded(headerRules + QStringLiteral("var run=function(){\n") + UserScriptService::buildGMBridge() + u'\n'
                                  + UserScriptService::kExtensionChromeShim()
                                  + QStringLiteral("\n};\nif(document.documentElement){run();}else{"
                                                   "var mo=new MutationObserver(function(){if(document.documentElement){"
                                                   "mo.disconnect();run();}});mo.observe(document,{childList:true});}"),
                              hosts);
    if (!rules.isEmpty()) {
        bundle.main = guarded(QStringLiteral("try{") + allowlisted + QStringLiteral("if(!skip){\n") + rules
                                  + QStringLiteral("\n}}catch(e){}"),
                              hosts);
    }
    cached = bundle;
    return bundle;
}

void ExtensionEarlyBundle::install(browser::BrowserTab *tab)
{
    if (!tab || !tab->controller() || !m_runtime.mounted())
        return;
    if (m_runtime.verificationPage(tab, QUrl(tab->url())))
        return;
    if (!m_stale && m_tabs.contains(tab->id()))
        return;
    m_tabs.insert(tab->id());
    const bool wasStale = std::exchange(m_stale, false);
    const Scripts bundle = build(tab->isIncognito());
    webview::IWebViewController *view = tab->controller();
    for (const QString &old : m_scriptIds.take(tab->id()))
        view->removeDocumentCreationScript(old);
    QStringList ids{view->addDocumentCreationScript(bundle.isolated, webview::ScriptWorld::Application, false)};
    if (!bundle.main.isEmpty())
        ids.append(view->addDocumentCreationScript(bundle.main, webview::ScriptWorld::Main, false));
    if (ids.contains(QString())) {
        for (const QString &id : std::as_const(ids)) {
            if (!id.isEmpty())
                view->removeDocumentCreationScript(id);
        }
        m_tabs.remove(tab->id());
        if (wasStale)
            m_stale = true;
        qCWarning(lcBrowser).noquote() << "[ExtEarly] native install failed: the web view did not register the extension document-start bundle";
        return;
    }
    m_scriptIds.insert(tab->id(), ids);
    qCDebug(lcBrowser).noquote() << "[ExtEarly] native document-start bundle installed on 1 WebView(s)";
}

void ExtensionEarlyBundle::invalidate()
{
    for (std::optional<Scripts> &bundle : m_built)
        bundle.reset();
    m_stale = true;
    m_tabs.clear();
    // Each extension's world and the user scripts' hold their own copy of the header rules of their
    // fetch (the page's rules are not theirs to read): a loaded document's copies are replaced now,
    // where the world's prelude ran in it.
    if (m_runtime.mounted()) {
        static const QList<filtering::DnrRule> none;
        for (browser::BrowserTab *tab : m_runtime.tabs()) {
            webview::IWebViewController *view = tab->controller();
            if (!view)
                continue;
            const QList<webview::ScriptWorld> worlds = browser::PageScriptTokens::of(view).worlds();
            if (worlds.isEmpty())
                continue;
            const QString rules = m_runtime.isAllowlisted(view->url().host())
                                      ? QStringLiteral("window.__cvHeaderRules=[];")
                                      : filtering::DnrCompiler::buildHeaderRulesJs(m_runtime.emulatedEntries(tab->isIncognito()), none);
            const QString script = QStringLiteral("if(window.__cvWorldPrelude){\n") + rules + QStringLiteral("\n}\ntrue;");
            for (const webview::ScriptWorld world : worlds)
                view->runScript(script, world);
        }
    }
    // Each open tab takes the new bundle at its next page start, which replaces its registration.
    m_timer.cancel();
    m_timer = platform::Clock::instance().singleShot(debounceMs, this, [] {});
}

void ExtensionEarlyBundle::forgetTab(browser::BrowserTab *tab)
{
    m_tabs.remove(tab->id());
    if (webview::IWebViewController *view = tab->controller()) {
        for (const QString &id : m_scriptIds.value(tab->id()))
            view->removeDocumentCreationScript(id);
    }
    m_scriptIds.remove(tab->id());
}

void ExtensionEarlyBundle::clear()
{
    m_timer.cancel();
    m_scriptIds.clear();
    m_tabs.clear();
}

} // namespace corvane::extensions
