// Extensions' background controllers: a hidden view per emulated extension's background page or
// script harness, spawned at start-up and on demand, at most four by spawn order, each with its own
// bridge channel that knows its extension. The page lays the views out offstage so the engine runs
// them as live pages. Runtime messages to a background (and the two message types that open its
// options page instead), and the long-lived ports between a page and its extension's background.
#include "extensions/runtime/backgrounds.h"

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
#include "platform/origins.h"
#include "platform/prefsstore.h"
#include "webview/pagechannels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <stdexcept>
#include <utility>

#include <QCoroFuture>

namespace corvane::extensions {

using filtering::UserScript;
using filtering::UserScriptService;
using webview::IWebViewController;
using webview::ScriptResult;
using webview::ScriptWorld;
using extjson::jsonText;
using extjson::scriptTask;

namespace {

// Written into the extension's own folder beside its manifest, so the relative script names in the
// manifest resolve from the harness as they would from the folder itself. The file is replaced at
// each harness spawn.
const QString kHarnessName = QStringLiteral("__corvane_bg_harness.html");

// Fits text into a double-quoted attribute. The ampersand goes first: done later, it would escape
// the entities the other two steps insert. A script named a"b&c.js becomes a&quot;b&amp;c.js.
QString escapeAttribute(QString text)
{
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    return text;
}

// Gives nullopt for a file that can't be opened as well as for text that is not a JSON object,
// since a failed parse leaves a null document. Callers see no difference between the two.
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
    // Each event is fired inside its own try, so a listener that throws in onInstalled does not
    // keep onStartup from firing. onStartup fires on every call, after onInstalled. The pieces are
    // joined without line breaks, so the filler for the skipped case has to be a block comment: a
    // line comment would swallow the onStartup call.
    return QStringLiteral("var r=window.chrome&&chrome.runtime;var fire=function(e,a){try{var f=e&&(e._fire||e.__fire);"
                          "if(typeof f==='function')f.apply(e,a||[]);}catch(x){}};")
           + (installed ? QStringLiteral("fire(r&&r.onInstalled,[{reason:'install',previousVersion:''}]);")
                        : QStringLiteral("/* onInstalled previously fired; skip */"))
           + QStringLiteral("fire(r&&r.onStartup);");
}

// The function wrapper keeps the helper's variables out of the page's globals, and the closing
// true gives the run a value to report.
QString fireScript(bool installed) { return QStringLiteral("(function(){try{") + lifecycleCall(installed) + QStringLiteral("}catch(e){}})();true;"); }

// The end of a port hears that the other end let it go.
void tellPortDisconnected(const QString &portId, const ExtRequester &end)
{
    // A view that is gone is passed over, so callers may hand in an end without testing it. The
    // script runs in the world stored with the end, because an opener need not live in the main
    // world, and it does nothing where the shim's receiver is absent.
    if (end.view)
        end.view->runScript(QStringLiteral("window.__cvReceivePortDisconnect && window.__cvReceivePortDisconnect(%1)").arg(jsonText(portId)),
                            end.world);
}

QString originOf(const QString &address)
{
    return platform::webOrigin(QUrl(address));
}

// Runs the background's dispatcher; the answer is parked in the page under its id, since the
// listener may answer long after this run.
QString runtimeDispatchScript(const QString &cid, const QJsonValue &msg, const QJsonObject &sender)
{
    // Message and sender pass through jsonText twice: once into JSON, once more into a JavaScript
    // string literal, so the dispatcher receives two JSON strings. The message {"a":1} arrives as
    // the text {"a":1}, not as an object. A missing dispatcher, a rejection and an undefined
    // answer all park 'null', which lets the poll end early instead of running out its attempts.
    // The three values are filled in by one arg() call, so a %1 inside a message stays plain text.
    return QStringLiteral("(function(){var id=%1;try{window.__cvMsgResults=window.__cvMsgResults||{};var R=window.__cvMsgResults;"
                          "if(typeof window.__cvaDispatchMessage!=='function'){R[id]='null';return true;}"
                          "Promise.resolve(window.__cvaDispatchMessage(%2,%3)).then(function(a){try{"
                          "R[id]=typeof a==='string'?a:(a===undefined?'null':JSON.stringify(a));}catch(e){R[id]='null';}},"
                          "function(){R[id]='null';});}catch(e){try{window.__cvMsgResults[id]='null';}catch(x){}}return true;})()")
        .arg(cid, jsonText(jsonText(msg)), jsonText(jsonText(sender)));
}

// Takes the parked answer, or "__cv_pending__" while there is none.
QString runtimePollScript(const QString &cid)
{
    // Reading deletes the entry, so an answer is handed out once and the page's table does not
    // grow with each message. The own-property test keeps inherited names from passing as answers.
    // An error reads as 'null', which ends the polling with an empty reply.
    return QStringLiteral("(function(){try{var R=window.__cvMsgResults;var id=%1;"
                          "if(!R||!Object.prototype.hasOwnProperty.call(R,id))return '__cv_pending__';"
                          "var v=R[id];delete R[id];return String(v);}catch(e){return 'null';}})()")
        .arg(cid);
}

} // namespace

ExtensionBackgrounds::ExtensionBackgrounds(ExtensionRuntime &runtime)
    : m_runtime(runtime)
{
}

bool ExtensionBackgrounds::mounted() const { return m_runtime.currentPage().isMounted(); }

// Forgets ports, document ids and retry marks, then drops every background. The order list is
// swapped out before the loop because dropBackground removes from m_backgroundOrder, which would
// disturb a loop running over it. A spawn still under way finds its entry in m_backgroundSpawns
// gone and copes with that when it finishes.
void ExtensionBackgrounds::clear()
{
    m_extensionPorts.clear();
    m_extensionDocumentIds.clear();
    m_committedRetryTabIds.clear();
    // The backgrounds' views go with the last page, which laid them out.
    for (const std::shared_ptr<BackgroundRun> &run : std::exchange(m_backgroundOrder, {}))
        dropBackground(run, true);
    m_backgrounds.clear();
    m_backgroundSpawns.clear();
}

// Spawn order, oldest first. A run whose view was destroyed elsewhere is still listed in
// m_backgroundOrder but contributes nothing here.
QList<QObject *> ExtensionBackgrounds::backgroundViews() const
{
    QList<QObject *> views;
    for (const auto &run : m_backgroundOrder) {
        if (run->view)
            views.append(run->view.data());
    }
    return views;
}

// Null means either no run for this extension or a run whose view has gone. The pointer is
// borrowed: code that awaits afterwards has to hold it in a QPointer or ask again.
IWebViewController *ExtensionBackgrounds::backgroundControllerFor(const QString &extensionId) const
{
    const auto run = m_backgrounds.value(extensionId);
    return run ? run->view.data() : nullptr;
}

// Builds the page that stands in for a script-only background. The order of the blocks matters:
// stored data and translations are set before the shim runs, and the shim and importScripts are
// there before the first of the extension's scripts. The lifecycle events come last, when those
// scripts had a chance to add their listeners.
QString ExtensionBackgrounds::buildBackgroundHarness(const UserScript &entry, const QStringList &scripts, bool modules,
                                                     bool fireOnInstalled)
{
    const QString folder = entry.extensionDir.value_or(QString());
    const QString seed = extensions::ExtensionStorage::seedJson(ExtensionRuntime::extensionKeyOf(entry));
    const QString messages = UserScriptService::i18nMessagesJsonForDir(folder);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n");
    // The seed sits inside a script element, where a closing script tag in the stored data would
    // end the element early, hence safeInlineJson. With no seed the global is left undefined.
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
    // Tags keep the order of the list, which matters to classic scripts that rely on globals set
    // by earlier ones. Names come from the manifest and land in an attribute, so they are escaped.
    QStringList tags;
    for (const QString &script : scripts)
        tags.append(QStringLiteral("<script%1 src=\"%2\"></script>")
                        .arg(modules ? QStringLiteral(" type=\"module\"") : QString(), escapeAttribute(script)));
    html += tags.join(u'\n') + u'\n';
    // This tag has to be of the same type as the scripts above. Modules are deferred and run in
    // document order, so a classic script here would start its 250 ms before the modules had run,
    // and the events could fire with no listener present.
    html += QStringLiteral("<script%1>setTimeout(function(){%2},250);</script>\n")
                .arg(modules ? QStringLiteral(" type=\"module\"") : QString(), lifecycleCall(fireOnInstalled));
    html += QStringLiteral("</body></html>\n");
    return html;
}

// Starts an extension's background unless it has one, with one spawn at a time for each extension
// key. A second caller during a spawn waits for the first and returns without its result, so
// callers look up the controller afterwards to learn whether there is one. The entry is taken by
// value because the coroutine outlives the caller's reference once it suspends.
QCoro::Task<> ExtensionBackgrounds::runBackgroundOnInstall(UserScript entry)
{
    const QPointer<ExtensionBackgrounds> self(this);
    const QString id = ExtensionRuntime::extensionKeyOf(entry);
    if (const auto it = m_backgroundSpawns.constFind(id); it != m_backgroundSpawns.cend()) {
        // A copy, because the map's entry is removed before the completion is fulfilled and the
        // iterator would not survive that.
        const platform::SharedCompletion<bool> shared = *it;
        co_await shared.wait();
        co_return;
    }
    platform::SharedCompletion<bool> shared;
    // Registered before the first await, so no other call can get in between the lookup above and
    // this entry and spawn a second view.
    m_backgroundSpawns.insert(id, shared);
    bool spawned = false;
    const QString folder = entry.extensionDir.value_or(QString());
    const QString flagKey = QString::fromLatin1(kOnInstalledFiredPrefix) + id;
    // Nothing to spawn without a folder, yet the branch falls through instead of returning: the
    // end of the function has to run so that the entry is removed and waiting callers wake.
    if (folder.isEmpty()) {
    } else if (m_backgrounds.contains(id)) {
        qCInfo(lcBrowser).noquote() << "[BgRun]" << entry.name << "bg already running — skip respawn";
    } else if (!QFileInfo::exists(folder + QStringLiteral("/manifest.json"))) {
        qCInfo(lcBrowser).noquote() << "[BgRun] missing background manifest for" << entry.name + u':' << folder;
    } else if (const std::optional<QJsonObject> manifest = manifestOf(folder)) {
        // An unset flag reads as not yet fired. The value is read once and given to both the
        // harness and the spawn, so the two agree on whether this is the first run.
        const bool fire = !platform::PrefsStore::instance().getBool(flagKey).value_or(false);
        const QJsonObject background = manifest->value(u"background").toObject();
        QStringList scripts;
        // The worker comes before the listed scripts: a service_worker "sw.js" with scripts
        // ["a.js"] gives sw.js, a.js. Empty names are skipped, as a tag without a source would
        // load nothing.
        if (const QString worker = background.value(u"service_worker").toString(); !worker.isEmpty())
            scripts.append(worker);
        for (const QJsonValue &v : background.value(u"scripts").toArray()) {
            if (!v.toString().isEmpty())
                scripts.append(v.toString());
        }
        // A background page wins over scripts when a manifest has both. It is the extension's own
        // file and carries no lifecycle call, so the spawn is told to fire the events itself; the
        // harness below brings its own timer for them.
        if (const QString page = background.value(u"page").toString(); !page.isEmpty()) {
            spawned = co_await spawnBackgroundController(entry, folder + u'/' + page, fire, true, fire);
        } else if (!scripts.isEmpty()) {
            // The module type counts when service_worker is a string, and its case is ignored. It
            // then applies to the whole list, so entries from "scripts" are loaded as modules too.
            const bool modules = background.value(u"service_worker").isString()
                                 && background.value(u"type").toString().toLower() == QLatin1StringView("module");
            // QSaveFile puts the new text in place at commit, so a failed write leaves an earlier
            // harness whole. Without a commit no view is spawned.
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
        // Set after the spawn succeeded: a background that failed to start still gets its
        // onInstalled on the next attempt. A slow load counts as spawned and sets the flag as
        // well.
        if (spawned && fire && self)
            platform::PrefsStore::instance().setBool(flagKey, true);
    }
    // clear() may have emptied the map during the awaits, and a later call may have put its own
    // completion under the same id. Comparing with this run's completion leaves that newer entry
    // alone.
    if (self && m_backgroundSpawns.value(id) == shared)
        m_backgroundSpawns.remove(id);
    // Runs even when the object is gone, since the completion is held locally and waiting callers
    // would otherwise stay suspended. It follows the removal, so a caller that wakes and asks
    // again does not find a finished spawn.
    shared.complete(spawned);
}

// Takes a run out of both containers; with blank set it also unloads the view and schedules its
// holder for deletion. The map entry is removed if it still points to this very run, so dropping
// an old run does not unregister a newer one of the same extension.
void ExtensionBackgrounds::dropBackground(const std::shared_ptr<BackgroundRun> &run, bool blank)
{
    if (m_backgrounds.value(run->extensionId) == run)
        m_backgrounds.remove(run->extensionId);
    m_backgroundOrder.removeAll(run);
    if (blank && run->view) {
        run->view->load(QUrl(QStringLiteral("about:blank")));
        // Its holder (and with it the view) goes once the page has let go of it.
        if (QObject *holder = run->view->parent())
            holder->deleteLater();
    }
    // Emitted after both containers are updated, so whoever reads backgroundViews() in response
    // gets the list without this run.
    emit m_runtime.pageSignals().backgroundViewsChanged();
}

// Makes room for one more background. With four running, A B C D, a spawn of E drops A and leaves
// B C D, to which the caller appends E. An extension that already has a background needs no room,
// so nothing is dropped for it.
void ExtensionBackgrounds::evictExtensionBackgroundIfNeeded(const QString &extensionId)
{
    if (m_backgrounds.contains(extensionId))
        return;
    // By spawn order only: using a background does not keep it longer.
    while (m_backgroundOrder.size() >= maxBackgroundControllers) {
        // A copy on purpose: dropBackground removes the list's element, and a reference to it
        // would dangle before the log line reads the id.
        const std::shared_ptr<BackgroundRun> oldest = m_backgroundOrder.first();
        dropBackground(oldest, true);
        qCInfo(lcBrowser).noquote() << "[BgRun] suspended idle background" << oldest->extensionId;
    }
}

// Creates the view and wires its channel, navigation rule and load signals, but neither loads
// anything nor registers the run; spawnBackgroundController does both. Returns null, with the
// holder scheduled for deletion, when the page makes no view.
IWebViewController *ExtensionBackgrounds::makeBackgroundView(const std::shared_ptr<BackgroundRun> &run)
{
    // The view belongs to a holder that is no tab of the page; the page lays it out offstage.
    browser::BrowserTab::Options options;
    options.id = QStringLiteral("bg_") + run->extensionId;
    auto *holder = new browser::BrowserTab(run->entry.name, {}, options, &m_runtime);
    IWebViewController *view = m_runtime.currentPage().makeView(holder);
    if (!view) {
        holder->deleteLater();
        return nullptr;
    }
    // A view that already has a parent keeps it. The connection further down covers the opposite
    // direction: when the view goes first, its holder follows.
    if (!view->parent())
        view->setParent(holder);
    holder->setController(view);
    run->view = view;
    connect(view, &QObject::destroyed, holder, &QObject::deleteLater);
    // The handlers hold the run weakly, so they don't keep a dropped run alive for as long as its
    // view exists. Once the lock fails, late messages and load signals are ignored.
    const std::weak_ptr<BackgroundRun> weak = run;
    view->registerChannel(webview::PageChannels::ExtBridge, [this, weak](const webview::ChannelMessage &message) {
        if (const auto r = weak.lock())
            handleBackgroundBridgeMessage(r, message);
    });
    view->setNavigationDelegate([this, weak](const webview::NavigationRequest &r) {
        // True lets the navigation proceed. Frames inside the background, non-web schemes such as
        // file and about, and the extension server's addresses all pass. The server test is
        // essential: a served background has an http address itself, and without the test its own
        // first load would be refused and opened as a tab.
        const QString scheme = r.url.scheme().toLower();
        if (!r.isMainFrame || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))
            || m_runtime.extensionServer().isServedUrl(r.url))
            return true;
        // A background never shows the web: what it navigates to opens as a tab.
        if (mounted() && weak.lock())
            m_runtime.currentPage().openChildFromActiveTab(r.url.toString());
        return false;
    });
    connect(view, &IWebViewController::pageStarted, this, [view] {
        // Each load starts with fresh globals, so the shim is put in again at every page start.
        // This is also how a background page of the extension's own, which has no harness around
        // it, gets the shim. The relay flag precedes it so that the shim finds it set.
        view->runScript(QStringLiteral("window.__cvRelayChannels=true;\n") + UserScriptService::kExtensionChromeShim()
                            + QStringLiteral("\n;true;"),
                        ScriptWorld::Main);
    });
    connect(view, &IWebViewController::pageFinished, this, [weak](const QUrl &url, bool ok) {
        const auto r = weak.lock();
        // The completion is fulfilled once, by whichever of pageFinished and resourceError comes
        // first; later loads, such as the blank page on dropping, change nothing. A finish that is
        // not ok leaves it open for resourceError or the spawn's time limit.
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
        // Set before completing, since the spawn reads it on waking to tell a real load error from
        // a load that is merely slow.
        r->loadFailed = true;
        r->started.complete(false);
    });
    // The name is captured by value, because console output can still arrive after the run has
    // been dropped.
    connect(view, &IWebViewController::consoleMessage, this, [name = run->entry.name](int level, const QString &text) {
        qCDebug(lcBrowser).noquote() << QStringLiteral("[ExtConsole:bg:%1:%2]").arg(name).arg(level) << text;
    });
    return view;
}

// Makes the view, registers the run, loads the page and waits a limited time for it. True means
// the background was kept, which includes one that is still loading; false means no view could be
// made, the load failed, or the page went away.
QCoro::Task<bool> ExtensionBackgrounds::spawnBackgroundController(UserScript entry, QString pagePath, bool fireOnInstalled,
                                                                  bool fireLifecycleEvents, bool firstSpawn)
{
    const QPointer<ExtensionBackgrounds> self(this);
    // Tested before anything is created or evicted, so a spawn that cannot succeed costs no other
    // extension its background.
    if (!QFileInfo(pagePath).isFile() || !m_runtime.currentPage().makesViews() || !mounted())
        co_return false;
    auto run = std::make_shared<BackgroundRun>();
    run->entry = entry;
    run->extensionId = ExtensionRuntime::extensionKeyOf(entry);
    // One credit on a first run, spent by the first welcome tab the background opens through the
    // bridge.
    run->welcomeTabs = fireOnInstalled ? 1 : 0;
    IWebViewController *view = makeBackgroundView(run);
    if (!view)
        co_return false;
    // Placed after the view was made, so a failed creation evicts nobody, and before the run is
    // registered: afterwards the id would be found in m_backgrounds and the eviction would return
    // at once, letting the list grow past its limit.
    evictExtensionBackgroundIfNeeded(run->extensionId);
    // Registered before the load and its awaits. That way the page can lay the view out while it
    // loads, and backgroundControllerFor already finds it.
    m_backgroundOrder.append(run);
    m_backgrounds.insert(run->extensionId, run);
    emit m_runtime.pageSignals().backgroundViewsChanged();

    // Served by the extension server, else the wrapper of the page by its file address.
    QString served;
    // A page outside the extension's folder, or a server that did not start, leaves served empty
    // and sends the load down the file route below.
    if (const std::optional<QString> relative = ExtensionPages::extRelPathFromFilePath(pagePath, run->extensionId)) {
        const bool started = co_await m_runtime.extensionServer().start();
        if (!self)
            co_return false;
        if (started)
            served = m_runtime.extensionServer().urlFor(run->extensionId, *relative);
    }
    if (!served.isEmpty()) {
        view->load(QUrl(served));
        qCInfo(lcBrowser).noquote() << "[BgRun] bg served over http origin:" << served;
    } else {
        // Without the server there is no served origin, so a shimmed wrapper with the storage seed
        // is loaded from disk. If no wrapper could be written, the page itself is loaded.
        const std::optional<QString> wrapper =
            UserScriptService::writeShimmedExtensionWrapper(pagePath, extensions::ExtensionStorage::seedJson(run->extensionId));
        view->load(QUrl::fromLocalFile(wrapper.value_or(pagePath)));
    }
    // The completion is passed as a parameter and not captured: a coroutine keeps its parameters
    // in its own frame, while captures die with the temporary lambda at the end of this
    // expression. The result has three forms: true for loaded, false for a load error, nullopt
    // when the time ran out.
    const std::optional<bool> loaded = co_await platform::withTimeout(
        [](platform::Completion<bool> started) -> QCoro::Task<bool> { co_return co_await started.wait(); }(run->started),
        backgroundLoadWaitMs, this);
    if (!self)
        co_return false;
    // Timeout and load error both arrive here, and loadFailed separates them. A broken background
    // is dropped, and so is one whose page went away during the wait. One that is slow stays
    // registered and finishes in its own time, and the function goes on to report success.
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
        // Gives the page's scripts time to add their listeners, as the harness does with its own
        // timer. The answer is true even if this object goes during the wait, because the spawn
        // itself had succeeded.
        co_await platform::afterMs(backgroundLifecycleDelayMs, this);
        if (!self)
            co_return true;
        if (run->view)
            run->view->runScript(fireScript(firstSpawn), ScriptWorld::Main);
    }
    co_return true;
}

// Requests a background posts on its bridge channel. openTab is settled here under stricter rules
// than a plain tab request; every other action goes to the shared bridge.
void ExtensionBackgrounds::handleBackgroundBridgeMessage(const std::shared_ptr<BackgroundRun> &run,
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
    // Both the extension key and the entry's own id are accepted, as either may be used as the
    // claim. A message without a claim counts as the background's own.
    if (!claimed.isEmpty() && claimed != run->extensionId && claimed != run->entry.id)
        return;
    if (action == QLatin1StringView("openTab")) {
        QString url = request.value(u"url").toString();
        if (url.isEmpty())
            return;
        // A plain path is taken relative to the extension's folder: "/pages/hello.html" loses its
        // leading slash and becomes the file address of pages/hello.html in that folder. Addresses
        // with a scheme separator, and about: addresses, stay as they are.
        if (!url.contains(QLatin1StringView("://")) && !url.startsWith(QLatin1StringView("about:")) && run->entry.extensionDir) {
            while (url.startsWith(u'/'))
                url.remove(0, 1);
            url = QUrl::fromLocalFile(*run->entry.extensionDir + u'/' + url).toString();
        }
        const QString lower = url.toLower();
        const bool internal = m_runtime.extensionServer().isServedUrl(QUrl(url))
                              || (lower.startsWith(QLatin1StringView("file:")) && lower.contains(QLatin1StringView("/corvane_extensions/")));
        const bool web = lower.startsWith(QLatin1StringView("http://")) || lower.startsWith(QLatin1StringView("https://"));
        // Comes before the welcome credit is looked at, so a refused address does not use it up.
        if (!m_runtime.mayOpenFor(run->entry, QUrl(url))) {
            qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtBridge:bg ext=%1] refused openTab of another extension's page").arg(run->entry.id);
            return;
        }
        // On a first run the first internal or web address opens as a tab of its own and spends
        // the credit. After that internal pages are suppressed and web pages open as children of
        // the current tab. So an extension that opens its welcome page twice at install shows it
        // once. The log drops the query, which can carry data.
        if (run->welcomeTabs == 1 && (internal || web)) {
            run->welcomeTabs = 0;
            qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtBridge:bg ext=%1] first-run welcome tab →").arg(run->entry.id)
                                        << QUrl(url).adjusted(QUrl::RemoveQuery).toString();
            m_runtime.currentPage().addNewTab(url);
            return;
        }
        if (internal) {
            qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtBridge:bg ext=%1] suppressed openTab of extension-internal url=").arg(run->entry.id)
                                        << QUrl(url).adjusted(QUrl::RemoveQuery).toString();
            return;
        }
        // A child tab needs an opener, so nothing opens while there are no tabs. The test also
        // guards the clamp: with no tabs its upper bound would be -1, below the lower one, which
        // std::clamp does not allow. An index of -1 with three tabs gives the first tab.
        if (m_runtime.currentPage().tabs()->count() > 0) {
            const int at = std::clamp(m_runtime.currentPage().currentIndex(), 0, m_runtime.currentPage().tabs()->count() - 1);
            m_runtime.currentPage().openChildTab(url, m_runtime.currentPage().tabs()->at(at), request.value(u"active").toBool(true));
        }
        return;
    }
    // The extension passed on is the run's own entry, not one looked up from the message.
    m_runtime.bridge().handleExtBridgeRequest(ExtRequester{run->view, ScriptWorld::Main}, action, request, decoded->reqId, run->entry);
}

// Polls until the background has an onMessage listener or the deadline passes. It reports nothing
// to the caller, who goes on in either case, so a background that adds no listener costs the whole
// wait.
QCoro::Task<> ExtensionBackgrounds::waitForExtensionBackgroundListener(QString extensionId, bool settleAfterRegistration)
{
    const QPointer<ExtensionBackgrounds> self(this);
    const qint64 deadline = platform::Clock::instance().nowMs() + backgroundListenerWaitMs;
    const QString probe = QStringLiteral("(function(){try{return !!(window.chrome&&chrome.runtime&&chrome.runtime.onMessage&&"
                                         "typeof chrome.runtime.onMessage.hasListeners==='function'&&chrome.runtime.onMessage.hasListeners());}"
                                         "catch(e){return false;}})()");
    while (self && mounted() && platform::Clock::instance().nowMs() < deadline) {
        // Looked up anew each round: the view may appear, be evicted or be replaced while this
        // coroutine is suspended. Each probe has its own time limit, so one script that does not
        // return cannot use up the whole wait.
        if (IWebViewController *view = backgroundControllerFor(extensionId)) {
            const std::optional<ScriptResult> answer =
                co_await platform::withTimeout(scriptTask(view->runScript(probe, ScriptWorld::Main)), backgroundListenerProbeMs, this);
            if (!self)
                co_return;
            if (answer && answer->ok && answer->json.contains(QLatin1StringView("true"))) {
                // A worker often adds several listeners or loads state right after the first one,
                // so a fresh spawn is given a short extra pause. Callers with a background already
                // running skip it.
                if (settleAfterRegistration)
                    co_await platform::afterMs(backgroundListenerSettleMs, this);
                co_return;
            }
        }
        // Reached when there was no view or no listener yet. The loop condition tests self first,
        // so the members are not touched if the object went during the pause.
        co_await platform::afterMs(backgroundListenerPauseMs, this);
    }
    if (self)
        qCInfo(lcBrowser).noquote() << "[BgRun] listener warm-up timed out for" << extensionId;
}

// Readies the background before a page of its extension needs it. An address that belongs to no
// extension ends here. Otherwise a live background is kept, a silent one is replaced, and a
// missing one is started.
QCoro::Task<> ExtensionBackgrounds::ensureExtensionBackgroundWarm(QUrl url)
{
    const QPointer<ExtensionBackgrounds> self(this);
    const std::optional<UserScript> entry = ExtensionPages::resolveExtensionFromFileUrl(m_runtime.userScripts(), url);
    if (!entry)
        co_return;
    const QString id = ExtensionRuntime::extensionKeyOf(*entry);
    if (const auto run = m_backgrounds.value(id); run && run->view) {
        // A view can exist while its page no longer answers. Asking for the bridge's reply
        // function shows both that scripts still run and that the shim is in place; no answer in
        // time counts as dead.
        const std::optional<ScriptResult> alive = co_await platform::withTimeout(
            scriptTask(run->view->runScript(QStringLiteral("typeof window.__cvExtBridgeReply === \"function\""), ScriptWorld::Main)),
            backgroundWarmProbeMs, this);
        if (!self)
            co_return;
        if (alive && alive->ok && alive->json.contains(QLatin1StringView("true"))) {
            co_await waitForExtensionBackgroundListener(id);
            co_return;
        }
        // The drop has to come before runBackgroundOnInstall, which leaves an extension alone
        // while its id is still in m_backgrounds.
        dropBackground(run, true);
        qCInfo(lcBrowser).noquote() << "[BgRun] warm: replaced dead bg for" << entry->name;
    }
    co_await runBackgroundOnInstall(*entry);
    if (!self)
        co_return;
    co_await waitForExtensionBackgroundListener(id, true);
    if (self)
        qCInfo(lcBrowser).noquote() << "[BgRun] warm: bg ready-ahead for" << entry->name;
}

// Starts the enabled extensions' backgrounds one after another, a fixed gap apart, so they don't
// all load at once. The first starts after 0 ms, the second after one gap, the third after two.
// Entries that are skipped add no gap.
void ExtensionBackgrounds::startExtensionBackgrounds()
{
    if (!mounted())
        return;
    qint64 delay = 0;
    QSet<QString> seen;
    for (const UserScript &entry : m_runtime.userScripts().scripts()) {
        const QString id = ExtensionRuntime::extensionKeyOf(entry);
        // Two entries with the same key share one background, so the first enabled one with a
        // folder is taken and later ones are passed over.
        if (!entry.enabled || !entry.isExtension() || !entry.extensionDir || entry.extensionDir->isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        const std::optional<QJsonObject> manifest = manifestOf(*entry.extensionDir);
        // A missing or unreadable manifest becomes an empty object, which the next test skips like
        // an extension that declares no background.
        const QJsonObject background = manifest ? manifest->value(u"background").toObject() : QJsonObject();
        if (background.value(u"service_worker").toString().isEmpty() && background.value(u"scripts").toArray().isEmpty()
            && background.value(u"page").toString().isEmpty())
            continue;
        // The entry is copied into the timer, since the script list may change before it fires.
        // The page is checked again there for the same reason.
        platform::Clock::instance().singleShot(delay, this, [this, entry] {
            if (mounted())
                startBackgroundUnlessNative(entry);
        });
        delay += backgroundStartupGapMs;
    }
}

QCoro::Task<> ExtensionBackgrounds::startBackgroundUnlessNative(UserScript entry)
{
    const QPointer<ExtensionBackgrounds> self(this);
    // An extension the engine runs itself has its own background there.
    if (IWebViewController *controller = m_runtime.nativeExtensions().windowsNativeExtensionController()) {
        // A value means the engine has taken the extension over; a background here would then run
        // it a second time. Nullopt falls through to the emulated background.
        const std::optional<QString> native = co_await m_runtime.nativeExtensions().ensureWindowsNativeExtension(entry, controller);
        if (!self || !mounted() || native)
            co_return;
    }
    // Started from a timer that does not await the task, so an exception has no caller to reach.
    // It is logged here, and the other extensions' timers still run.
    try {
        co_await runBackgroundOnInstall(entry);
    } catch (const std::exception &e) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("[BgRun] eager spawn failed for %1:").arg(entry.name) << QString::fromStdString(e.what());
    }
}

void ExtensionBackgrounds::dropBackgroundOf(const QString &extensionId)
{
    // The local pointer keeps the run alive while dropBackground removes the stored ones. An
    // unknown id does nothing.
    if (const auto run = m_backgrounds.value(extensionId))
        dropBackground(run, true);
}

// Holds the backgrounds back while the first page is still loading, so they don't compete with it.
// It returns at once when there is nothing to wait for: no mounted page, no tab or controller, or
// a tab that is not loading or has reached visualReadyProgress. The number of checks is bounded,
// so a page that hangs delays the backgrounds but does not block them.
QCoro::Task<> ExtensionBackgrounds::waitForInitialPageVisualReady()
{
    const QPointer<ExtensionBackgrounds> self(this);
    for (int check = 0; check < visualReadyChecks; ++check) {
        // Asked again each round, because the user may switch or close tabs during the pause.
        const browser::BrowserTab *tab = m_runtime.currentPage().activeTab();
        if (!mounted() || !tab || !tab->controller() || !tab->controller()->isLoading()
            || tab->controller()->progress() >= visualReadyProgress)
            co_return;
        co_await platform::afterMs(visualReadyCheckMs, this);
        if (!self)
            co_return;
    }
}

QCoro::Task<> ExtensionBackgrounds::startExtensionBackgroundsWhenReady()
{
    const QPointer<ExtensionBackgrounds> self(this);
    // After the constructor: the page's first tab is open by then.
    co_await platform::nextTurn(this);
    if (!self)
        co_return;
    co_await waitForInitialPageVisualReady();
    if (!self || !mounted())
        co_return;
    startExtensionBackgrounds();
}

QJsonObject ExtensionBackgrounds::runtimeMessageSender(const ExtRequester &requester, const QJsonObject &request, const QString &id,
                                                       const QJsonValue &msg)
{
    // Stays -1 when the requester is no tab, as with a popup or another background; the sender
    // then has a null tab and a null document id. Tab ids given to extensions are positions plus
    // one, so the third tab is 3, and the number shifts when tabs before it close or move.
    int tabIndex = -1;
    for (int i = 0; i < m_runtime.currentPage().tabs()->count(); ++i) {
        if (requester.view && m_runtime.currentPage().tabs()->at(i)->controller() == requester.view)
            tabIndex = i;
    }
    browser::BrowserTab *tab = tabIndex >= 0 ? m_runtime.currentPage().tabs()->at(tabIndex) : nullptr;
    QString senderUrl = request.value(u"senderUrl").toString();
    const QString blank = QStringLiteral("about:blank");
    // The address the request names is preferred. If that is empty or blank, the view's current
    // address is used, but a blank one does not replace a value already there. If the result is
    // still empty or blank, the tab's own address is the last resort, and the tab is noted in
    // m_committedRetryTabIds.
    if ((senderUrl.isEmpty() || senderUrl == blank) && requester.view) {
        const QString current = requester.view->url().toString();
        if (senderUrl.isEmpty())
            senderUrl = current;
        else if (!current.isEmpty() && current != blank)
            senderUrl = current;
    }
    if ((senderUrl.isEmpty() || senderUrl == blank) && tab) {
        m_committedRetryTabIds.insert(tab->id());
        if (!tab->url().isEmpty() && tab->url() != blank)
            senderUrl = tab->url();
    }
    QJsonValue documentId = QJsonValue::Null;
    QJsonValue senderTab = QJsonValue::Null;
    if (tab) {
        // A message that carries a scriptId sets the document id for this extension and tab
        // position, and later messages without one reuse it. Until then the id is made from the
        // position: the tab at index 2 is "corvane-tab-3".
        const QString key = id + u':' + QString::number(tabIndex);
        const QString scriptId = msg.isObject() ? msg.toObject().value(u"scriptId").toString() : QString();
        if (!scriptId.isEmpty())
            m_extensionDocumentIds.insert(key, scriptId);
        documentId = m_extensionDocumentIds.value(key, QStringLiteral("corvane-tab-%1").arg(tabIndex + 1));
        const bool active = tabIndex == m_runtime.currentPage().currentIndex();
        senderTab = QJsonObject{{QStringLiteral("id"), tabIndex + 1},
                                {QStringLiteral("index"), tabIndex},
                                {QStringLiteral("url"), senderUrl.isEmpty() ? tab->url() : senderUrl},
                                {QStringLiteral("title"), tab->title()},
                                {QStringLiteral("active"), active},
                                {QStringLiteral("highlighted"), active},
                                {QStringLiteral("incognito"), tab->isIncognito()},
                                {QStringLiteral("pinned"), tab->isPinned()},
                                {QStringLiteral("windowId"), 1},
                                {QStringLiteral("status"), QStringLiteral("complete")}};
    }
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("url"), senderUrl},
                       {QStringLiteral("origin"), originOf(senderUrl)},
                       {QStringLiteral("frameId"), 0},
                       {QStringLiteral("documentId"), documentId},
                       {QStringLiteral("tab"), senderTab}};
}

// Sends one message to the extension's background and waits for its answer. It ensures there is a
// background with a listener, waits for the dispatcher, dispatches under a fresh id, then polls
// for the parked answer. Whatever goes wrong on the way yields a null reply, so the sender can't
// tell a failure from a listener that answered null.
QCoro::Task<QJsonObject> ExtensionBackgrounds::performRuntimeMessage(ExtRequester requester, QJsonObject request, UserScript entry)
{
    const QPointer<ExtensionBackgrounds> self(this);
    const QJsonObject none{{QStringLiteral("reply"), QJsonValue::Null}};
    const QJsonValue msg = request.value(u"msg");
    const QString type = msg.isObject() ? msg.toObject().value(u"type").toString().toLower() : QString();
    const QString id = ExtensionRuntime::extensionKeyOf(entry);
    // The type was lower-cased above, so "openOptionsPage" matches. These two types end here even
    // when the extension has no options file; the background does not see them.
    if (type == QLatin1StringView("opensettingstab") || type == QLatin1StringView("openoptionspage")) {
        const std::optional<QString> options = entry.optionsFilePath();
        if (mounted() && options && QFileInfo(*options).isFile()) {
            const QString address = QUrl::fromLocalFile(*options).toString();
            // The popup that asked (or any shown over the page) goes first: the options page is
            // what the user sees next, never under the panel.
            m_runtime.closeExtensionPopup();
            if (m_runtime.currentPage().tabs()->count() == 0)
                m_runtime.currentPage().addNewTab(address);
            else
                m_runtime.currentPage().openChildTab(address, m_runtime.currentPage().tabs()->at(std::clamp(m_runtime.currentPage().currentIndex(), 0, m_runtime.currentPage().tabs()->count() - 1)), true);
        }
        co_return none;
    }
    // A background that has just been started gets the settling pause after its first listener;
    // one that was already there is asked without it.
    if (!backgroundControllerFor(id)) {
        co_await runBackgroundOnInstall(entry);
        if (!self)
            co_return none;
        co_await waitForExtensionBackgroundListener(id, true);
    } else {
        co_await waitForExtensionBackgroundListener(id);
    }
    if (!self)
        co_return none;
    // Held weakly, as the view can be evicted during each of the awaits that follow.
    QPointer<IWebViewController> background = backgroundControllerFor(id);
    if (!background)
        co_return none;

    // Built after the warm-up, so tab position and title are those at the moment of dispatch, not
    // of sending.
    const QJsonObject sender = runtimeMessageSender(requester, request, id, msg);

    // The background's dispatcher, once it is there (12 probes at most; then on all the same).
    for (int probe = 0; probe < runtimeReadyProbes && background; ++probe) {
        const std::optional<ScriptResult> ready = co_await platform::withTimeout(
            scriptTask(background->runScript(QStringLiteral("typeof window.__cvaDispatchMessage === \"function\""), ScriptWorld::Main)),
            runtimeReadyProbeMs, this);
        if (!self)
            co_return none;
        if (ready && ready->ok && ready->json == QLatin1StringView("true"))
            break;
        co_await platform::afterMs(runtimeReadyPauseMs, this);
        if (!self)
            co_return none;
    }
    if (!background)
        co_return none;
    // Keeps what follows the first underscore of the runtime's id, so an id "x_12" gives
    // "cvmsg_12". Each message has its own id, which keeps answers apart when several are under
    // way in the same background.
    const QString correlation = QStringLiteral("cvmsg_") + m_runtime.contentMessages().nextCorrelationId().section(u'_', 1);
    const QString cid = jsonText(correlation);
    // The answer is parked in the page under its id: the listener may answer long after this run.
    const QString dispatch = runtimeDispatchScript(cid, msg, sender);
    co_await background->runScript(dispatch, ScriptWorld::Main);
    if (!self)
        co_return none;
    const QString poll = runtimePollScript(cid);
    // The first wait has its own length, then the gap is constant. A poll that fails or times out
    // is treated like a pending answer and tried again.
    for (int attempt = 0; attempt < runtimeResultPolls; ++attempt) {
        co_await platform::afterMs(attempt == 0 ? runtimeFirstPollMs : runtimePollGapMs, this);
        if (!self || !background)
            co_return none;
        const std::optional<ScriptResult> polled =
            co_await platform::withTimeout(scriptTask(background->runScript(poll, ScriptWorld::Main)), runtimePollLimitMs, this);
        if (!self)
            co_return none;
        // The script's value comes back as JSON: the parked text, which is the answer's JSON.
        const std::optional<QJsonValue> value = polled && polled->ok ? extjson::decode(polled->json) : std::nullopt;
        if (!value || !value->isString() || value->toString() == QLatin1StringView("__cv_pending__"))
            continue;
        const QString answer = value->toString();
        // Second decoding: the first gave the parked text, this one turns the text into a value. A
        // listener's {"a":1} is parked as text and becomes an object again, while a parked text
        // that is not JSON, such as hello, is returned as a string.
        co_return QJsonObject{{QStringLiteral("reply"), extjson::decode(answer).value_or(QJsonValue(answer))}};
    }
    qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtBridge] runtimeSendMessage timed out — bg controller did not reply (extId=%1)").arg(id);
    co_return none;
}

// Describes the opener to the background's onConnect. Address and origin come from the request
// where given, else from the view and from the address just found.
QJsonObject ExtensionBackgrounds::portSender(const ExtRequester &requester, const QJsonObject &request, const QString &id) const
{
    QString senderUrl = request.value(u"senderUrl").toString();
    if (senderUrl.isEmpty())
        senderUrl = requester.view->url().toString();
    QString senderOrigin = request.value(u"senderOrigin").toString();
    if (senderOrigin.isEmpty())
        senderOrigin = originOf(senderUrl);
    QJsonValue tabObject = QJsonValue::Null;
    for (int i = 0; i < m_runtime.currentPage().tabs()->count(); ++i) {
        browser::BrowserTab *tab = m_runtime.currentPage().tabs()->at(i);
        if (tab->controller() != requester.view)
            continue;
        // An extension's own page open in a tab gets a null tab, so the background can tell it
        // from a web page's content script.
        if (!ExtensionRuntime::isExtensionOwnPage(QUrl(senderUrl)))
            tabObject = QJsonObject{{QStringLiteral("id"), i + 1}, {QStringLiteral("index"), i}, {QStringLiteral("url"), senderUrl}, {QStringLiteral("title"), tab->title()}, {QStringLiteral("active"), i == m_runtime.currentPage().currentIndex()}, {QStringLiteral("windowId"), 1}};
        break;
    }
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("url"), senderUrl},
                       {QStringLiteral("origin"), senderOrigin},
                       {QStringLiteral("frameId"), 0},
                       {QStringLiteral("tab"), tabObject}};
}

// Opens a port, passes messages between its two ends and closes it. The table m_extensionPorts is
// keyed by the port id the page chose, and an end is recognised by its view. Failures come back as
// ok false, including an empty id, a vanished view and an unknown action.
QCoro::Task<QJsonObject> ExtensionBackgrounds::performPortAction(ExtRequester requester, QString action, QJsonObject request,
                                                                 UserScript entry)
{
    const QPointer<ExtensionBackgrounds> self(this);
    const QJsonObject failed{{QStringLiteral("ok"), false}};
    const QJsonObject ok{{QStringLiteral("ok"), true}};
    const QString portId = request.value(u"portId").toString();
    const QString id = ExtensionRuntime::extensionKeyOf(entry);
    if (portId.isEmpty() || !requester.view)
        co_return failed;
    if (action == QLatin1StringView("portConnect")) {
        // A port id already taken belongs to its own two ends.
        if (m_extensionPorts.contains(portId))
            co_return failed;
        if (!backgroundControllerFor(id)) {
            co_await runBackgroundOnInstall(entry);
            if (!self)
                co_return failed;
            // A freshly started background gets a fixed pause to add its onConnect listener before
            // the connect is delivered.
            co_await platform::afterMs(300, this);
            if (!self)
                co_return failed;
        }
        QPointer<IWebViewController> background = backgroundControllerFor(id);
        if (!background) {
            qCInfo(lcBrowser).noquote() << "[Port] no bg for" << entry.name << "— port wont route";
            co_return failed;
        }
        // Entered before the connect is delivered, because the background may post on the port
        // from within its onConnect listener, and portPost looks the id up here.
        m_extensionPorts.insert(portId, ExtensionPort{requester, background, id});
        // An end whose view goes (its tab or popup closed) takes the port with it, and the other
        // end hears it disconnect as from the end itself. By then the id may name a later port
        // between two live ends, which stays.
        const auto endGone = [this, portId] {
            // Qt clears QPointers before it emits destroyed, so the end that went already reads
            // null here. If both ends are still set, the id belongs to a later port.
            const auto it = m_extensionPorts.constFind(portId);
            if (it == m_extensionPorts.cend() || (it->opener.view && it->background))
                return;
            // Copied before the erase, which invalidates the iterator. If both ends are gone this
            // holds a null view, and tellPortDisconnected then does nothing.
            const ExtRequester other = it->opener.view ? it->opener : ExtRequester{it->background, ScriptWorld::Main};
            m_extensionPorts.erase(it);
            tellPortDisconnected(portId, other);
        };
        connect(requester.view.data(), &QObject::destroyed, this, endGone);
        connect(background.data(), &QObject::destroyed, this, endGone);
        const QJsonObject sender = portSender(requester, request, id);
        const ScriptResult ran = co_await background->runScript(
            QStringLiteral("window.__cvReceivePortConnect && window.__cvReceivePortConnect(%1, %2, %3)")
                .arg(jsonText(portId), jsonText(request.value(u"name").toString()), jsonText(sender)),
            ScriptWorld::Main);
        // The connect call normally yields no value, so that error is not logged. Other delivery
        // errors are logged, but the port stays open and the opener still gets ok.
        if (!ran.ok && !ran.error.isEmpty() && ran.error != QLatin1StringView("the script gave no value"))
            qCInfo(lcBrowser).noquote() << "[Port] bg onConnect deliver failed:" << ran.error;
        co_return ok;
    }
    const auto it = m_extensionPorts.constFind(portId);
    // A port answers to the extension that opened it; for another extension the id counts as
    // unknown.
    if (it == m_extensionPorts.cend() || it->extensionId != id)
        co_return failed;
    // Copied out, since the disconnect branch removes the table entry before it tells the other
    // end.
    const ExtensionPort port = *it;
    const bool fromOpener = requester.view == port.opener.view;
    const bool fromBackground = requester.view == port.background;
    // The other end; a third view reaches nobody.
    std::optional<ExtRequester> other;
    if (fromOpener)
        other = ExtRequester{port.background, ScriptWorld::Main};
    else if (fromBackground)
        other = port.opener;
    if (action == QLatin1StringView("portPost")) {
        if (!other || !other->view)
            co_return failed;
        // The opener may be in another script world than the main one, so the world stored at
        // connect is used. The background's end is set to the main world.
        co_await other->view->runScript(QStringLiteral("window.__cvReceivePortMessage && window.__cvReceivePortMessage(%1, %2)")
                                            .arg(jsonText(portId), jsonText(request.value(u"msg"))),
                                        other->world);
        co_return ok;
    }
    if (action == QLatin1StringView("portDisconnect")) {
        if (!fromOpener && !fromBackground)
            co_return failed;
        // Removed before the other end is told, so a message it posts in response finds no port
        // and fails.
        m_extensionPorts.remove(portId);
        if (other)
            tellPortDisconnected(portId, *other);
        co_return ok;
    }
    co_return failed;
}

} // namespace corvane::extensions
