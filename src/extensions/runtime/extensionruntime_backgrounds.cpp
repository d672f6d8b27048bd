// Extensions' background controllers: a hidden view per emulated extension's background page or
// script harness, spawned at start-up and on demand, at most four by spawn order, each with its own
// bridge channel that knows its extension. The page lays the views out offstage so the engine runs
// them as live pages.
#include "extensions/runtime/extensionruntime.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "extensions/extensionbridgejson.h"
#include "extensions/extensionmessages.h"
#include "browser/logging.h"
#include "browser/tablistmodel.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "filtering/userscriptservice.h"
#include "platform/clockwait.h"
#include "platform/prefsstore.h"
#include "webview/pagechannels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <stdexcept>

#include <QCoroFuture>

namespace corvane::extensions {

using filtering::UserScript;
using filtering::UserScriptService;
using webview::IWebViewController;
using webview::ScriptResult;
using webview::ScriptWorld;
using extjson::scriptTask;

namespace {

// Written into the extension's own folder, so the manifest's relative script paths resolve from it
// and it is served from the extension's origin. Each harness spawn overwrites it.
const QString kHarnessName = QStringLiteral("__corvane_bg_harness.html");

QString escapeAttribute(QString text)
{
    // The ampersand goes first; replaced later, it would escape the ampersands that the other two
    // replacements put in. Single quotes are left alone, so the result fits only double-quoted
    // attributes.
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    return text;
}

// A missing or unreadable manifest, broken JSON and JSON that isn't an object all give nullopt, so
// callers can't tell them apart.
std::optional<QJsonObject> manifestOf(const QString &folder)
{
    QFile f(folder + QStringLiteral("/manifest.json"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? std::optional<QJsonObject>(doc.object()) : std::nullopt;
}

// Fires the shim's lifecycle events (its own fire function, whichever name it has).
QString lifecycleCall(bool installed)
{
    // Each event is fired in its own try, so a listener that throws in onInstalled doesn't keep
    // onStartup from firing. The text declares variables and has no wrapper of its own; both users
    // put it inside a function.
    return QStringLiteral("var r=window.chrome&&chrome.runtime;var fire=function(e,a){try{var f=e&&(e._fire||e.__fire);"
                          "if(typeof f==='function')f.apply(e,a||[]);}catch(x){}};")
           + (installed ? QStringLiteral("fire(r&&r.onInstalled,[{reason:'install',previousVersion:''}]);")
                        : QStringLiteral("/* onInstalled previously fired; skip */"))
           + QStringLiteral("fire(r&&r.onStartup);");
}

QString fireScript(bool installed) { return QStringLiteral("(function(){try{") + lifecycleCall(installed) + QStringLiteral("}catch(e){}})();true;"); }

} // namespace

// In spawn order, oldest first. A run whose view is already gone is left out rather than listed as
// null.
QList<QObject *> ExtensionRuntime::backgroundViews() const
{
    QList<QObject *> views;
    for (const auto &run : m_backgroundOrder) {
        if (run->view)
            views.append(run->view.data());
    }
    return views;
}

// Null both for an extension without a background and for one whose view is gone. The answer may
// change across a co_await, so look it up again after one.
IWebViewController *ExtensionRuntime::backgroundControllerFor(const QString &extensionId) const
{
    const auto run = m_backgrounds.value(extensionId);
    return run ? run->view.data() : nullptr;
}

QString ExtensionRuntime::buildBackgroundHarness(const UserScript &entry, const QStringList &scripts, bool modules,
                                                 bool fireOnInstalled)
{
    const QString folder = entry.extensionDir.value_or(QString());
    // The seed and the messages are set ahead of the shim and the extension's scripts, so both
    // globals exist before any of that code runs.
    const QString seed = extensions::ExtensionStorage::seedJson(extensionKeyOf(entry));
    const QString messages = UserScriptService::i18nMessagesJsonForDir(folder);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n");
    if (!seed.isEmpty())
        html += QStringLiteral("<script>try{window.__cvExtStorageSeed=") + UserScriptService::safeInlineJson(seed)
                + QStringLiteral(";}catch(_){}</script>");
    html += u'\n';
    if (!messages.isEmpty())
        html += QStringLiteral("<script>try{window.__cvExtI18nMessages=") + UserScriptService::safeInlineJson(messages)
                + QStringLiteral(";}catch(_){}</script>");
    html += u'\n';
    // The page's own world has no channel objects: the shim posts through the channel relay.
    html += QStringLiteral("<script>window.__cvRelayChannels=true;</script>\n<script>\n") + UserScriptService::kExtensionChromeShim()
            + QStringLiteral("\n</script>\n");
    // importScripts runs only files of the extension's own origin, never code from elsewhere.
    html += QStringLiteral(
        "<script>(function(){if(typeof window.importScripts==='function')return;"
        "var own=location.origin;var f=function(){for(var i=0;i<arguments.length;i++){var u=String(arguments[i]||'');if(!u)continue;"
        "var abs;try{abs=new URL(u,location.href);}catch(e){console.warn('[Corvane] importScripts failed',u,e);continue;}"
        "if(abs.origin!==own){console.warn('[Corvane] importScripts refused',abs.href);continue;}"
        "try{var x=new XMLHttpRequest();x.open('GET',abs.href,false);x.send(null);"
        "if(x.status>=200&&x.status<300){(0,eval)(x.responseText+'\\n//# sourceURL='+abs.href);}"
        "else console.warn('[Corvane] importScripts non-200',abs.href,x.status);}"
        "catch(e){console.warn('[Corvane] importScripts failed',u,e);}}};"
        "window.importScripts=f;try{self.importScripts=f;}catch(e){}})();</script>\n");
    html += QStringLiteral("</head>\n<body>\n");
    QStringList tags;
    // The tags keep the manifest's order, which is the order the scripts run in, for classic and
    // module scripts alike.
    for (const QString &script : scripts)
        tags.append(QStringLiteral("<script%1 src=\"%2\"></script>")
                        .arg(modules ? QStringLiteral(" type=\"module\"") : QString(), escapeAttribute(script)));
    html += tags.join(u'\n') + u'\n';
    // The delay gives the extension's scripts time to add their listeners before the events fire.
    // The tag has to share their type: module scripts are deferred and run in document order, so a
    // classic script here would start its 250 ms before the modules had run.
    html += QStringLiteral("<script%1>setTimeout(function(){%2},250);</script>\n")
                .arg(modules ? QStringLiteral(" type=\"module\"") : QString(), lifecycleCall(fireOnInstalled));
    html += QStringLiteral("</body></html>\n");
    return html;
}

// One spawn at a time per extension. The first caller does the work and records a shared
// completion; others that arrive meanwhile wait on it and return. The entry is taken by value
// because the coroutine outlives the call that started it.
QCoro::Task<> ExtensionRuntime::runBackgroundOnInstall(UserScript entry)
{
    // The runtime can be destroyed while this is suspended, so self is checked before members are
    // used after a wait.
    const QPointer<ExtensionRuntime> self(this);
    const QString id = extensionKeyOf(entry);
    if (const auto it = m_backgroundSpawns.constFind(id); it != m_backgroundSpawns.cend()) {
        // Copied out of the table before waiting, since the spawn removes its record when it ends
        // and the iterator would dangle.
        const platform::SharedCompletion<bool> shared = *it;
        co_await shared.wait();
        co_return;
    }
    platform::SharedCompletion<bool> shared;
    // Recorded before the first co_await, so a caller that comes in while the spawn is suspended
    // finds it and doesn't start a second one.
    m_backgroundSpawns.insert(id, shared);
    bool spawned = false;
    const QString folder = entry.extensionDir.value_or(QString());
    const QString flagKey = QString::fromLatin1(kOnInstalledFiredPrefix) + id;
    // Nothing to run from. Like the other branches that spawn nothing, it falls through to the
    // end, where the record is removed and the waiters are released.
    if (folder.isEmpty()) {
    } else if (m_backgrounds.contains(id)) {
        qCInfo(lcBrowser).noquote() << "[BgRun]" << entry.name << "bg already running — skip respawn";
    } else if (!QFileInfo::exists(folder + QStringLiteral("/manifest.json"))) {
        qCInfo(lcBrowser).noquote() << "[BgRun] missing background manifest for" << entry.name + u':' << folder;
    } else if (const std::optional<QJsonObject> manifest = manifestOf(folder)) {
        // True until a spawn has succeeded once for this extension; the stored flag outlives the
        // program's run.
        const bool fire = !platform::PrefsStore::instance().getBool(flagKey).value_or(false);
        const QJsonObject background = manifest->value(u"background").toObject();
        QStringList scripts;
        if (const QString worker = background.value(u"service_worker").toString(); !worker.isEmpty())
            scripts.append(worker);
        for (const QJsonValue &v : background.value(u"scripts").toArray()) {
            if (!v.toString().isEmpty())
                scripts.append(v.toString());
        }
        // A background page wins over a worker or a script list. It has no harness timer to fire
        // the lifecycle events, so the call asks spawnBackgroundController to fire them after the
        // load.
        if (const QString page = background.value(u"page").toString(); !page.isEmpty()) {
            spawned = co_await spawnBackgroundController(entry, folder + u'/' + page, fire, true, fire);
        } else if (!scripts.isEmpty()) {
            // Only a service worker can be a module here; entries of the scripts list alone get
            // classic tags whatever the type says.
            const bool modules = background.value(u"service_worker").isString()
                                 && background.value(u"type").toString().toLower() == QLatin1StringView("module");
            // QSaveFile writes to a temporary file and replaces the target on commit, so a failed
            // write leaves an earlier harness whole.
            QSaveFile out(folder + u'/' + kHarnessName);
            if (out.open(QIODevice::WriteOnly) && out.write(buildBackgroundHarness(entry, scripts, modules, fire).toUtf8()) >= 0
                && out.commit()) {
                spawned = co_await spawnBackgroundController(entry, folder + u'/' + kHarnessName, fire);
            } else {
                qCWarning(lcBrowser).noquote() << "[BgRun] harness write failed:" << out.errorString();
            }
        } else {
            qCInfo(lcBrowser).noquote() << "[BgRun]" << entry.name << "has no background scripts";
        }
        // Set only after the spawn succeeded, so an extension whose first background failed to
        // load still gets onInstalled next time. A slow load counts as success, because the spawn
        // returns true for it.
        if (spawned && fire && self)
            platform::PrefsStore::instance().setBool(flagKey, true);
    }
    // Compared first, because the record under this id may have been cleared or replaced while
    // this was suspended; only this spawn's own record may go.
    if (self && m_backgroundSpawns.value(id) == shared)
        m_backgroundSpawns.remove(id);
    // Completed even when the runtime is gone, since the completion is held locally and others may
    // be waiting on it. The record is removed first, so a waiter that resumes and asks for a new
    // spawn doesn't find this finished one.
    shared.complete(spawned);
}

void ExtensionRuntime::dropBackground(const std::shared_ptr<BackgroundRun> &run, bool blank)
{
    // A newer run may already stand under the same id, and dropping the old one must not take it
    // out.
    if (m_backgrounds.value(run->extensionId) == run)
        m_backgrounds.remove(run->extensionId);
    m_backgroundOrder.removeAll(run);
    // Loading the blank page ends the extension's document right away, while the deletion of the
    // holder waits for the event loop.
    if (blank && run->view) {
        run->view->load(QUrl(QStringLiteral("about:blank")));
        // Its holder (and with it the view) goes once the page has let go of it.
        if (QObject *holder = run->view->parent())
            holder->deleteLater();
    }
    // Sent after both tables have changed, so a listener that reads backgroundViews() no longer
    // finds this run.
    emit pageSignals().backgroundViewsChanged();
}

void ExtensionRuntime::evictExtensionBackgroundIfNeeded(const QString &extensionId)
{
    // An extension already in the table takes no new place, so nothing has to make room for it.
    // The caller must therefore evict before it inserts its run.
    if (m_backgrounds.contains(extensionId))
        return;
    // By spawn order only: using a background does not keep it longer.
    while (m_backgroundOrder.size() >= maxBackgroundControllers) {
        // A copy of the shared pointer, not a reference into the list: the drop removes the list's
        // own, and the log line below still reads the run.
        const std::shared_ptr<BackgroundRun> oldest = m_backgroundOrder.first();
        dropBackground(oldest, true);
        qCInfo(lcBrowser).noquote() << "[BgRun] suspended idle background" << oldest->extensionId;
    }
}

// Wires the view to its run before anything is loaded. The callbacks hold the run weakly, so they
// neither keep a dropped one alive nor act for it. Null means the page made no view, and the run
// is then in no table yet.
IWebViewController *ExtensionRuntime::makeBackgroundView(const std::shared_ptr<BackgroundRun> &run)
{
    // The view belongs to a holder that is no tab of the page; the page lays it out offstage.
    browser::BrowserTab::Options options;
    options.id = QStringLiteral("bg_") + run->extensionId;
    auto *holder = new browser::BrowserTab(run->entry.name, {}, options, this);
    IWebViewController *view = currentPage().makeView(holder);
    if (!view) {
        holder->deleteLater();
        return nullptr;
    }
    // Through the parent link, deleting the holder deletes the view, and dropBackground finds the
    // holder this way. The destroyed connection below covers the other direction, when the view
    // goes first.
    if (!view->parent())
        view->setParent(holder);
    holder->setController(view);
    run->view = view;
    connect(view, &QObject::destroyed, holder, &QObject::deleteLater);
    const std::weak_ptr<BackgroundRun> weak = run;
    view->registerChannel(webview::PageChannels::ExtBridge, [this, weak](const webview::ChannelMessage &message) {
        if (const auto r = weak.lock())
            handleBackgroundBridgeMessage(r, message);
    });
    view->setNavigationDelegate([this, weak](const webview::NavigationRequest &r) {
        const QString scheme = r.url.scheme().toLower();
        // Frames inside the page, schemes other than http and https, and the extension server's
        // own addresses load in place.
        if (!r.isMainFrame || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))
            || m_services.server.isServedUrl(r.url))
            return true;
        // A background never shows the web: what it navigates to opens as a tab.
        if (mounted() && weak.lock())
            openChildFromActiveTab(r.url.toString());
        return false;
    });
    // Each new document starts without the former one's globals, so the flag and the shim are put
    // in at every page start, the flag first.
    connect(view, &IWebViewController::pageStarted, this, [view] {
        view->runScript(QStringLiteral("window.__cvRelayChannels=true;\n") + UserScriptService::kExtensionChromeShim()
                            + QStringLiteral("\n;true;"),
                        ScriptWorld::Main);
    });
    // The completion is settled once, by whichever comes first, this or an error; later page loads
    // change nothing. A finish that isn't ok is passed over and left to the error signal or the
    // timeout.
    connect(view, &IWebViewController::pageFinished, this, [weak](const QUrl &url, bool ok) {
        const auto r = weak.lock();
        if (!r || r->started.isComplete())
            return;
        if (ok) {
            qCInfo(lcBrowser).noquote() << "[BgRun] background ready for" << r->entry.name + u':' << url.toString();
            r->started.complete(true);
        }
    });
    connect(view, &IWebViewController::resourceError, this, [weak](int code, const QString &description) {
        const auto r = weak.lock();
        if (!r || r->started.isComplete())
            return;
        qCWarning(lcBrowser).noquote() << "[BgRun] background main-frame error for" << r->entry.name + u':' << code << description;
        // Set before the completion, because completing may resume spawnBackgroundController,
        // which reads it to tell a failed load from a slow one.
        r->loadFailed = true;
        r->started.complete(false);
    });
    // The name is copied into the callback, so logging doesn't depend on the run still being
    // there.
    connect(view, &IWebViewController::consoleMessage, this, [name = run->entry.name](int level, const QString &text) {
        qCDebug(lcBrowser).noquote() << QStringLiteral("[ExtConsole:bg:%1:%2]").arg(name).arg(level) << text;
    });
    return view;
}

// Returns true when the background is kept, which includes one that is still loading after the
// wait, and false when none was made or it was dropped again.
QCoro::Task<bool> ExtensionRuntime::spawnBackgroundController(UserScript entry, QString pagePath, bool fireOnInstalled,
                                                              bool fireLifecycleEvents, bool firstSpawn)
{
    const QPointer<ExtensionRuntime> self(this);
    if (!QFileInfo(pagePath).isFile() || !currentPage().makesViews() || !mounted())
        co_return false;
    auto run = std::make_shared<BackgroundRun>();
    run->entry = entry;
    run->extensionId = extensionKeyOf(entry);
    // Allows the extension one tab of its own choice at its first run;
    // handleBackgroundBridgeMessage uses it up.
    run->welcomeTabs = fireOnInstalled ? 1 : 0;
    // The view is made before anything is evicted, so a page that can't make one doesn't cost a
    // running background its place.
    IWebViewController *view = makeBackgroundView(run);
    if (!view)
        co_return false;
    evictExtensionBackgroundIfNeeded(run->extensionId);
    m_backgroundOrder.append(run);
    m_backgrounds.insert(run->extensionId, run);
    emit pageSignals().backgroundViewsChanged();

    // Served by the extension server, else the wrapper of the page by its file address.
    QString served;
    // A path that has no place relative to the extension's folder can't be served and goes to the
    // file branch below.
    if (const std::optional<QString> relative = ExtensionPages::extRelPathFromFilePath(pagePath, run->extensionId)) {
        const bool started = co_await m_services.server.start();
        if (!self)
            co_return false;
        if (started)
            served = m_services.server.urlFor(run->extensionId, *relative);
    }
    if (!served.isEmpty()) {
        view->load(QUrl(served));
        qCInfo(lcBrowser).noquote() << "[BgRun] bg served over http origin:" << served;
    } else {
        // The file branch hands the storage seed to the wrapper. If no wrapper could be written,
        // the page itself is loaded.
        const std::optional<QString> wrapper =
            UserScriptService::writeShimmedExtensionWrapper(pagePath, extensions::ExtensionStorage::seedJson(run->extensionId));
        view->load(QUrl::fromLocalFile(wrapper.value_or(pagePath)));
    }
    // The completion is a parameter, not a capture: the lambda object is a temporary, and a
    // capture would be gone once the coroutine resumes, while parameters live in its frame.
    const std::optional<bool> loaded = co_await platform::withTimeout(
        [](platform::Completion<bool> started) -> QCoro::Task<bool> { co_return co_await started.wait(); }(run->started),
        backgroundLoadWaitMs, this);
    if (!self)
        co_return false;
    // A timeout gives nullopt and an error gives false, and both land here. Only a recorded load
    // error or an unmounted page drops the run; a slow one is kept and finishes by itself.
    if (!loaded.value_or(false)) {
        if (run->loadFailed) {
            qCWarning(lcBrowser).noquote() << "[BgRun] background load FAILED for" << entry.name << "— discarding broken controller";
            dropBackground(run, false);
            co_return false;
        }
        if (!mounted()) {
            dropBackground(run, false);
            co_return false;
        }
        qCInfo(lcBrowser).noquote() << "[BgRun] background load slow for" << entry.name
                                    << "— keeping controller (will finish booting async)";
    }
    qCInfo(lcBrowser).noquote() << "[BgRun] spawned background runner for" << entry.name;
    if (fireLifecycleEvents) {
        // Time for the page's scripts to add their listeners, as the timer in the harness gives.
        co_await platform::afterMs(backgroundLifecycleDelayMs, this);
        // Still true: the spawn had succeeded before this wait.
        if (!self)
            co_return true;
        // The background can be evicted or dropped during the delay, so the view is checked again.
        if (run->view)
            run->view->runScript(fireScript(firstSpawn), ScriptWorld::Main);
    }
    co_return true;
}

// Serves openTab itself, because a background has no tab of its own to open from, and passes every
// other action to the common bridge.
void ExtensionRuntime::handleBackgroundBridgeMessage(const std::shared_ptr<BackgroundRun> &run,
                                                     const webview::ChannelMessage &message)
{
    if (!mounted() || !run->view)
        return;
    const std::optional<extmessages::BridgeRequest> decoded = extmessages::decodeBridgeRequest(message.payload);
    if (!decoded)
        return;
    const QJsonObject &request = decoded->request;
    const QString &action = decoded->action;
    // The channel of a background knows its extension: a claimed id that differs gets nothing.
    const QString claimed = request.value(u"extId").toString();
    // An empty claim is taken as the channel's own extension. Both forms of its id are accepted,
    // the bridge key and the entry's id.
    if (!claimed.isEmpty() && claimed != run->extensionId && claimed != run->entry.id)
        return;
    if (action == QLatin1StringView("openTab")) {
        QString url = request.value(u"url").toString();
        if (url.isEmpty())
            return;
        if (!url.contains(QLatin1StringView("://")) && !url.startsWith(QLatin1StringView("about:")) && run->entry.extensionDir) {
            while (url.startsWith(u'/'))
                url.remove(0, 1);
            url = QUrl::fromLocalFile(*run->entry.extensionDir + u'/' + url).toString();
        }
        const QString lower = url.toLower();
        const bool internal = m_services.server.isServedUrl(QUrl(url))
                              || (lower.startsWith(QLatin1StringView("file:")) && lower.contains(QLatin1StringView("/corvane_extensions/")));
        const bool web = lower.startsWith(QLatin1StringView("http://")) || lower.startsWith(QLatin1StringView("https://"));
        // Checked on the finished address and before the welcome tab, so a refused request doesn't
        // use up that allowance.
        if (!mayOpenFor(run->entry, QUrl(url))) {
            qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtBridge:bg ext=%1] refused openTab of another extension's page").arg(run->entry.id);
            return;
        }
        // The first run's one allowance. An extension that opens its own welcome page gets a new
        // tab; its next openTab for a page of its own is dropped below, while a web address still
        // opens as a child tab.
        if (run->welcomeTabs == 1 && (internal || web)) {
            run->welcomeTabs = 0;
            qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtBridge:bg ext=%1] first-run welcome tab →").arg(run->entry.id)
                                        << QUrl(url).adjusted(QUrl::RemoveQuery).toString();
            addNewTab(url);
            return;
        }
        if (internal) {
            qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtBridge:bg ext=%1] suppressed openTab of extension-internal url=").arg(run->entry.id)
                                        << QUrl(url).adjusted(QUrl::RemoveQuery).toString();
            return;
        }
        // std::clamp needs a lower bound no higher than the upper one, which an empty tab list
        // would break with 0 and -1. With three tabs, an index of -1 opens from the first tab and
        // an index of 5 from the last.
        if (tabs()->count() > 0) {
            const int at = std::clamp(currentIndex(), 0, tabs()->count() - 1);
            openChildTab(url, tabs()->at(at), request.value(u"active").toBool(true));
        }
        return;
    }
    // The caller is the run's own entry, not the id the message claims, and replies go to the main
    // world, where the background's shim runs.
    handleExtBridgeRequest(ExtRequester{run->view, ScriptWorld::Main}, action, request, decoded->reqId, run->entry);
}

// Polls until the background has an onMessage listener. It also returns when the time is up or the
// page is no longer mounted, and reports nothing, so a caller must not take its return as proof of
// a listener.
QCoro::Task<> ExtensionRuntime::waitForExtensionBackgroundListener(QString extensionId, bool settleAfterRegistration)
{
    const QPointer<ExtensionRuntime> self(this);
    const qint64 deadline = platform::Clock::instance().nowMs() + backgroundListenerWaitMs;
    const QString probe = QStringLiteral("(function(){try{return !!(window.chrome&&chrome.runtime&&chrome.runtime.onMessage&&"
                                         "typeof chrome.runtime.onMessage.hasListeners==='function'&&chrome.runtime.onMessage.hasListeners());}"
                                         "catch(e){return false;}})()");
    while (self && mounted() && platform::Clock::instance().nowMs() < deadline) {
        // Looked up anew on each pass, because the background may be spawned, replaced or dropped
        // between two probes. With none there yet, the loop just pauses and tries again.
        if (IWebViewController *view = backgroundControllerFor(extensionId)) {
            // Each probe has its own time limit, so a view that doesn't answer holds up one pass
            // and not the whole wait.
            const std::optional<ScriptResult> answer =
                co_await platform::withTimeout(scriptTask(view->runScript(probe, ScriptWorld::Main)), backgroundListenerProbeMs, this);
            if (!self)
                co_return;
            if (answer && answer->ok && answer->json.contains(QLatin1StringView("true"))) {
                if (settleAfterRegistration)
                    co_await platform::afterMs(backgroundListenerSettleMs, this);
                co_return;
            }
        }
        co_await platform::afterMs(backgroundListenerPauseMs, this);
    }
    if (self)
        qCInfo(lcBrowser).noquote() << "[BgRun] listener warm-up timed out for" << extensionId;
}

// Probes the background that is there, keeps it if it answers, and otherwise replaces it; then
// waits for its listener. An address that belongs to no installed extension does nothing.
QCoro::Task<> ExtensionRuntime::ensureExtensionBackgroundWarm(QUrl url)
{
    const QPointer<ExtensionRuntime> self(this);
    const std::optional<UserScript> entry = ExtensionPages::resolveExtensionFromFileUrl(userScripts(), url);
    if (!entry)
        co_return;
    const QString id = extensionKeyOf(*entry);
    if (const auto run = m_backgrounds.value(id); run && run->view) {
        // The bridge's reply function is there once the shim has run, so its absence, an error or
        // no answer in time counts as a dead background.
        const std::optional<ScriptResult> alive = co_await platform::withTimeout(
            scriptTask(run->view->runScript(QStringLiteral("typeof window.__cvExtBridgeReply === \"function\""), ScriptWorld::Main)),
            backgroundWarmProbeMs, this);
        if (!self)
            co_return;
        if (alive && alive->ok && alive->json.contains(QLatin1StringView("true"))) {
            co_await waitForExtensionBackgroundListener(id);
            co_return;
        }
        // Has to come before the spawn: runBackgroundOnInstall skips an extension that is still in
        // the table.
        dropBackground(run, true);
        qCInfo(lcBrowser).noquote() << "[BgRun] warm: replaced dead bg for" << entry->name;
    }
    co_await runBackgroundOnInstall(*entry);
    if (!self)
        co_return;
    // A background just spawned also gets the settling pause after its listener appears; one that
    // was already alive doesn't.
    co_await waitForExtensionBackgroundListener(id, true);
    if (self)
        qCInfo(lcBrowser).noquote() << "[BgRun] warm: bg ready-ahead for" << entry->name;
}

void ExtensionRuntime::startExtensionBackgrounds()
{
    if (!mounted())
        return;
    // Grows only for extensions that do start, so the first starts at once, the second after one
    // gap and the third after two, however many entries without a background lie between.
    qint64 delay = 0;
    QSet<QString> seen;
    for (const UserScript &entry : m_services.scripts.scripts()) {
        const QString id = extensionKeyOf(entry);
        // Entries that share an extension key start one background between them; the first enabled
        // one with a folder stands for the rest.
        if (!entry.enabled || !entry.isExtension() || !entry.extensionDir || entry.extensionDir->isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        const std::optional<QJsonObject> manifest = manifestOf(*entry.extensionDir);
        const QJsonObject background = manifest ? manifest->value(u"background").toObject() : QJsonObject();
        if (background.value(u"service_worker").toString().isEmpty() && background.value(u"scripts").toArray().isEmpty()
            && background.value(u"page").toString().isEmpty())
            continue;
        // The entry is copied into the callback because the loop's list is gone by then, and the
        // page may have closed in the meantime, hence the second mounted() check.
        platform::Clock::instance().singleShot(delay, this, [this, entry] {
            if (mounted())
                startBackgroundUnlessNative(entry);
        });
        delay += backgroundStartupGapMs;
    }
}

QCoro::Task<> ExtensionRuntime::startBackgroundUnlessNative(UserScript entry)
{
    const QPointer<ExtensionRuntime> self(this);
    // An extension the engine runs itself has its own background there.
    if (IWebViewController *controller = m_native.windowsNativeExtensionController()) {
        const std::optional<QString> native = co_await m_native.ensureWindowsNativeExtension(entry, controller);
        // A value means the engine has taken the extension; nullopt lets the emulated background
        // start instead.
        if (!self || !mounted() || native)
            co_return;
    }
    // The timer callback doesn't await this task, so a failure is logged here, and one extension's
    // error doesn't stop the others from starting.
    try {
        co_await runBackgroundOnInstall(entry);
    } catch (const std::exception &e) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("[BgRun] eager spawn failed for %1:").arg(entry.name) << QString::fromStdString(e.what());
    }
}

void ExtensionRuntime::dropBackgroundOf(const QString &extensionId)
{
    if (const auto run = m_backgrounds.value(extensionId))
        dropBackground(run, true);
}

// Holds the backgrounds back while the first page loads, so they don't compete with it. The wait
// is bounded by the number of checks, so a page that never finishes only delays them.
QCoro::Task<> ExtensionRuntime::waitForInitialPageVisualReady()
{
    const QPointer<ExtensionRuntime> self(this);
    for (int check = 0; check < visualReadyChecks; ++check) {
        // Read again on each pass, since the active tab can change or close during the pause. No
        // tab, no view, or a page that isn't loading leaves nothing to wait for.
        const browser::BrowserTab *tab = activeTab();
        if (!mounted() || !tab || !tab->controller() || !tab->controller()->isLoading()
            || tab->controller()->progress() >= visualReadyProgress)
            co_return;
        co_await platform::afterMs(visualReadyCheckMs, this);
        if (!self)
            co_return;
    }
}

QCoro::Task<> ExtensionRuntime::startExtensionBackgroundsWhenReady()
{
    const QPointer<ExtensionRuntime> self(this);
    // After the constructor: the page's first tab is open by then.
    co_await platform::nextTurn(this);
    if (!self)
        co_return;
    co_await waitForInitialPageVisualReady();
    // The page may have closed during either wait.
    if (!self || !mounted())
        co_return;
    startExtensionBackgrounds();
}

} // namespace corvane::extensions
