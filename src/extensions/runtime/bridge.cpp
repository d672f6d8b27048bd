// The extension bridge: the tab channel handler with its caller resolution, the
// dispatcher, the reply path into the requester's world, and the storage actions with their change
// broadcast to the extension's other contexts.
#include "extensions/runtime/bridge.h"

#include "extensions/runtime/extensionruntime.h"

#include "browser/browsertab.h"
#include "extensions/extensionbridgejson.h"
#include "extensions/extensionmessages.h"
#include "browser/logging.h"
#include "browser/pagescripttokens.h"
#include "browser/tablistmodel.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "filtering/userscriptservice.h"
#include "platform/clockwait.h"
#include "platform/extensionids.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "webview/pagechannels.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <QCoroFuture>

#include <cmath>

namespace corvane::extensions {

using extensions::ExtensionServer;
using extensions::ExtensionStorage::decode;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::IWebViewController;
using webview::ScriptResult;
using webview::ScriptWorld;
using extjson::jsonText;
using extjson::scriptTask;

namespace {

// These are the actions that may come without a reqId: handleExtBridgeRequest still performs them
// then, while it drops its other actions before doing any work.
bool isPortAction(const QString &action)
{
    return action == QLatin1StringView("portConnect") || action == QLatin1StringView("portPost")
           || action == QLatin1StringView("portDisconnect");
}

// An entry of any other sourceType cannot call the bridge through its token, even when the token
// itself resolves to its id.
bool isPackaged(const UserScript &entry)
{
    return entry.sourceType == QLatin1StringView("crx") || entry.sourceType == QLatin1StringView("xpi");
}

} // namespace

ExtensionBridge::ExtensionBridge(ExtensionRuntime &runtime)
    : m_runtime(runtime)
{
}

bool ExtensionBridge::mounted() const { return m_runtime.currentPage().isMounted(); }

// Finds the caller in two steps: first from evidence the request body has no say in (the token,
// else the page address), then by checking the body's extId against the entry found. The claim can
// therefore reject a caller but never choose one. The entry is returned as a copy, with its
// enabled flag unchecked, so callers must test that themselves.
std::optional<UserScript> ExtensionBridge::resolveExtBridgeCaller(IWebViewController *view,
                                                                  const webview::ChannelMessage &message,
                                                                  const QJsonObject &request) const
{
    const QList<UserScript> installed = m_runtime.userScripts().scripts();
    std::optional<UserScript> found;
    // A message with a known sender never falls through to the page branch. If its entry is gone
    // or is not packaged, the result is no caller, even on a page that belongs to an extension.
    if (const std::optional<QString> entryId = browser::PageScriptTokens::senderOf(view, message)) {
        // A content script of this view: the entry its token was minted for.
        for (const UserScript &entry : installed) {
            if (entry.id == *entryId && isPackaged(entry)) {
                found = entry;
                break;
            }
        }
    } else if (const QString pageExtension = m_runtime.extensionIdOfPage(message.pageUrl); !pageExtension.isEmpty()) {
        // The tab shows one of the extension's own pages: the page's scripts are the extension's.
        for (const UserScript &entry : installed) {
            // The key is lowered because it is compared with the id taken from a page address;
            // extension ids are compared in lower case here and in the broadcast.
            if (ExtensionRuntime::extensionKeyOf(entry).toLower() == pageExtension) {
                found = entry;
                break;
            }
        }
    }
    if (!found)
        return std::nullopt;
    // A missing, empty or non-string extId reads as an empty string and claims nothing, so the
    // entry found stands. A non-empty claim must equal the extension key or the entry id exactly,
    // case included.
    const QString claimed = request.value(u"extId").toString();
    if (!claimed.isEmpty() && claimed != ExtensionRuntime::extensionKeyOf(*found) && claimed != found->id)
        return std::nullopt;
    return found;
}

void ExtensionBridge::connect(browser::BrowserTab *tab, IWebViewController *controller)
{
    // The handler can run after the tab is gone, so it holds a guarded pointer and drops the
    // message once that is null. The bridge itself is captured as a plain this and has to outlive
    // the registered channel.
    const QPointer<browser::BrowserTab> guard(tab);
    controller->registerChannel(webview::PageChannels::ExtBridge, [this, guard](const webview::ChannelMessage &message) {
        if (guard)
            handleExtBridgeMessage(guard, message);
    });
}

void ExtensionBridge::handleExtBridgeMessage(browser::BrowserTab *tab, const webview::ChannelMessage &message)
{
    // The view is fetched again from the tab for each message, so a tab whose controller is
    // already gone is ignored here, before the caller lookup needs a view.
    if (!mounted() || !tab || !tab->controller())
        return;
    // Anything but a JSON object is no request: no reply, no log.
    const std::optional<extmessages::BridgeRequest> decoded = extmessages::decodeBridgeRequest(message.payload);
    if (!decoded)
        return;
    const QJsonObject &request = decoded->request;
    const QString &action = decoded->action;
    const QJsonValue &reqId = decoded->reqId;
    IWebViewController *view = tab->controller();
    const std::optional<UserScript> entry = resolveExtBridgeCaller(view, message, request);
    // Content scripts live in their extension's own world and are answered there; an extension
    // page's own scripts in the page's.
    const ScriptWorld world = webview::isOwnWorld(message.world)                   ? message.world
                              : browser::PageScriptTokens::senderOf(view, message) ? ScriptWorld::Application
                                                                                   : ScriptWorld::Main;
    // Opening tabs and options pages answers nothing.
    if (action == QLatin1StringView("openTab") || action == QLatin1StringView("openOptions")) {
        // A disabled or unknown caller is dropped silently here, without the empty answer that
        // other actions get below, because these two actions return before a reply is considered.
        if (entry && entry->enabled)
            m_runtime.tabActions().openTab(tab, action, request, *entry);
        return;
    }
    if (entry && entry->enabled) {
        // The task is started and not awaited. Its parameters are taken by value, since decoded
        // and entry are locals of this method and would be gone when the task resumes after its
        // first suspension.
        handleExtBridgeRequest(ExtRequester{view, world}, action, request, reqId, *entry);
        return;
    }
    // Without a reqId there is no pending call on the other side to settle, so the refusal stays
    // silent.
    if (reqId.isNull())
        return;
    // Nobody's request: an empty answer, once, in the world it came from.
    view->runScript(QStringLiteral("window.__cvExtBridgeReply && window.__cvExtBridgeReply(%1, {});").arg(jsonText(reqId)),
                    webview::isOwnWorld(message.world) ? message.world : ScriptWorld::Application);
}

// Picks the owner of the action, waits for its result where that is asynchronous, and passes it to
// deliverExtBridgeReply. It does not check the caller again: the entry must already be resolved
// and enabled. The parameters are copies because they are used after suspension points.
QCoro::Task<> ExtensionBridge::handleExtBridgeRequest(ExtRequester requester, QString action, QJsonObject request,
                                                      QJsonValue reqId, UserScript entry)
{
    if (reqId.isNull() && !isPortAction(action))
        co_return;
    // The bridge can be destroyed while an owner's task is awaited. The guard is tested after the
    // chain of actions, before the member call that delivers the reply.
    const QPointer<ExtensionBridge> self(this);
    // An action that matches no branch leaves this empty, so the requester still receives {} and
    // its call does not stay open.
    QJsonObject reply;
    if (action.startsWith(QLatin1StringView("storage")))
        reply = performExtensionStorage(requester, action, request, entry);
    else if (action == QLatin1StringView("sendToContent") || action == QLatin1StringView("tabsSendMessage"))
        reply = co_await m_runtime.contentMessages().performMessage(action, request, entry);
    else if (action == QLatin1StringView("contentReply"))
        reply = m_runtime.contentMessages().performReply(requester, request, entry);
    else if (action == QLatin1StringView("runtimeSendMessage"))
        reply = co_await m_runtime.backgrounds().performRuntimeMessage(requester, request, entry);
    else if (isPortAction(action))
        reply = co_await m_runtime.backgrounds().performPortAction(requester, action, request, entry);
    else if (action == QLatin1StringView("queryTabs"))
        reply = m_runtime.tabActions().queryTabs(request, entry);
    else if (action == QLatin1StringView("execInActiveTab"))
        reply = co_await m_runtime.tabActions().execInTab(request, entry);
    else if (action == QLatin1StringView("cookiesGet") || action == QLatin1StringView("cookiesSet")
             || action == QLatin1StringView("cookiesRemove"))
        reply = m_runtime.network().performCookieAction(requester, action, request, entry);
    else if (action == QLatin1StringView("proxyFetch"))
        reply = co_await m_runtime.network().performProxyFetch(request, entry);
    else if (action == QLatin1StringView("getExtResource")) {
        // The world's fetch of an extension file asks only for what the extension lets the page load.
        const QUrl pageUrl = requester.view ? requester.view->url() : QUrl();
        // Three outcomes follow. A fileOf naming a different extension goes to the lookup for
        // foreign resources, together with the page address; a request marked webAccessible is
        // refused with not-found unless the entry exposes that path to this page; anything else
        // reads the extension's own file. A fileOf equal to the caller's key, in any letter case,
        // counts as its own.
        const QString owner = request.value(u"fileOf").toString().toLower();
        if (!owner.isEmpty() && owner != ExtensionRuntime::extensionKeyOf(entry).toLower())
            reply = m_runtime.network().performOtherExtensionResource(request, entry, owner, pageUrl);
        else if (request.value(u"webAccessible").toBool()
                 && !m_runtime.network().isWebAccessibleResource(entry, request.value(u"path").toString(), pageUrl))
            reply = QJsonObject{{QStringLiteral("error"), QStringLiteral("not-found")}};
        else
            reply = m_runtime.network().performGetExtResource(request, entry);
    } else if (action == QLatin1StringView("launchWebAuthFlow"))
        reply = co_await m_runtime.hostActions().performLaunchWebAuthFlow(request, entry);
    else if (action == QLatin1StringView("downloadsDownload"))
        reply = m_runtime.hostActions().performExtensionDownload(requester, request, entry);
    else if (action == QLatin1StringView("setUninstallURL"))
        reply = m_runtime.hostActions().performSetUninstallUrl(request, entry);
    else if (action == QLatin1StringView("i18nMessages"))
        reply = m_runtime.hostActions().performI18nMessages(entry);
    else if (action.startsWith(QLatin1StringView("containers:")))
        reply = m_runtime.hostActions().performContainerAction(action, request);
    else if (action == QLatin1StringView("themeUpdate"))
        reply = m_runtime.hostActions().performThemeUpdate(request, entry);
    if (reqId.isNull() || !self)
        co_return;
    co_await deliverExtBridgeReply(requester, reqId, reply);
}


QString ExtensionBridge::extBridgeReplyScript(const QJsonValue &reqId, const QJsonObject &reply)
{
    QString escaped = jsonText(reply);
    // Backslashes must be doubled before quotes are escaped, or the backslashes added for the
    // quotes would be doubled too and the string literal would end early. For example {"a":"b"}
    // becomes {\"a\":\"b\"}, and a line break written as \n in the JSON becomes \\n, which the
    // literal turns back into \n for JSON.parse.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    // Both values go into one arg call, which fills the placeholders in a single pass. With
    // chained calls, a %2 inside the first value would be taken for a placeholder.
    return QStringLiteral("window.__cvExtBridgeReply && window.__cvExtBridgeReply(%1, JSON.parse(\"%2\"));")
        .arg(jsonText(reqId), escaped);
}

// Probes until the reply function exists in the requester's world, since the world may not have
// its bridge script yet, then runs the reply once. With 8 probes of at most 250 ms, each followed
// by a 200 ms pause, it gives up waiting after about 3.6 s.
QCoro::Task<> ExtensionBridge::deliverExtBridgeReply(ExtRequester requester, QJsonValue reqId, QJsonObject reply)
{
    const QPointer<ExtensionBridge> self(this);
    const QString script = extBridgeReplyScript(reqId, reply);
    const QString probe = QStringLiteral("typeof window.__cvExtBridgeReply === \"function\"");
    for (int attempt = 0; attempt < extReplyProbes; ++attempt) {
        if (!requester.view)
            co_return;
        std::optional<ScriptResult> answer =
            co_await platform::withTimeout(scriptTask(requester.view->runScript(probe, requester.world)), extReplyProbeWaitMs, this);
        // Both the bridge and the view can vanish during the wait, so both are tested before
        // either is used again.
        if (!self || !requester.view)
            co_return;
        // A probe that timed out, failed or returned false counts as not ready and leads to the
        // pause and the next attempt.
        if (answer && answer->ok && answer->json.contains(QLatin1StringView("true"))) {
            co_await requester.view->runScript(script, requester.world);
            co_return;
        }
        co_await platform::afterMs(extReplyProbePauseMs, this);
        if (!self)
            co_return;
    }
    // After the last probe the script is run anyway, without waiting for it. It tests for the
    // reply function itself, so it does nothing if that is still absent.
    if (requester.view)
        requester.view->runScript(script, requester.world);
}

// Each value is one preference, keyed by the prefix for extension and area followed by the name.
// Reads return at once; writes collect old and new values in changes and share the broadcast and
// the ok reply at the end. Malformed input and unknown storage actions return {} without a
// broadcast.
QJsonObject ExtensionBridge::performExtensionStorage(const ExtRequester &requester, const QString &action,
                                                     const QJsonObject &request, const UserScript &entry)
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString area = request.value(u"area").isString() ? request.value(u"area").toString() : QStringLiteral("local");
    const QString prefix = extensions::ExtensionStorage::prefix(ExtensionRuntime::extensionKeyOf(entry), area);
    // Gives the value before a change, or JSON null for a name that is not stored. It must be
    // called before the write or removal it describes.
    const auto previous = [&prefs, &prefix](const QString &name) {
        const std::optional<QString> stored = prefs.getString(prefix + name);
        return stored ? decode(*stored, false) : QJsonValue(QJsonValue::Null);
    };
    // Returns a separate list of names with the prefix cut off, so storageClear can remove
    // preferences while it walks the list.
    const auto storedNames = [&prefs, &prefix] {
        QStringList names;
        for (const QString &key : prefs.keys()) {
            if (key.startsWith(prefix))
                names.append(key.mid(prefix.size()));
        }
        return names;
    };
    QJsonObject changes;
    if (action == QLatin1StringView("storageGet")) {
        // Missing or null keys mean the whole area, a string one name, an array several. For an
        // object just its member names are used; the values beside them are not read here. Other
        // types, such as a number, select nothing.
        const QJsonValue keys = request.value(u"keys");
        QStringList names;
        if (keys.isNull() || keys.isUndefined())
            names = storedNames();
        else if (keys.isString())
            names = {keys.toString()};
        else if (keys.isArray()) {
            // An element that is not a string is looked up under its JSON text, so the number 5
            // means the name 5. storageRemove maps its keys the same way.
            for (const QJsonValue &k : keys.toArray())
                names.append(k.isString() ? k.toString() : jsonText(k));
        } else if (keys.isObject())
            names = keys.toObject().keys();
        QJsonObject values;
        // A name that is not stored is left out of the result instead of being returned as null.
        for (const QString &name : std::as_const(names)) {
            if (const std::optional<QString> stored = prefs.getString(prefix + name))
                values.insert(name, decode(*stored, true));
        }
        return {{QStringLiteral("values"), values}};
    }
    if (action == QLatin1StringView("storageSet")) {
        if (!request.value(u"items").isObject())
            return {};
        const QJsonObject items = request.value(u"items").toObject();
        for (auto it = items.begin(); it != items.end(); ++it) {
            // The old value has to be read before the write on the next line. If theme holds
            // "dark" and is set to "light", the change is oldValue "dark", newValue "light".
            // Setting an equal value is recorded as well.
            changes.insert(it.key(), QJsonObject{{QStringLiteral("oldValue"), previous(it.key())}, {QStringLiteral("newValue"), it.value()}});
            prefs.setString(prefix + it.key(), jsonText(it.value()));
        }
    } else if (action == QLatin1StringView("storageRemove")) {
        if (!request.value(u"keys").isArray())
            return {};
        for (const QJsonValue &k : request.value(u"keys").toArray()) {
            const QString name = k.isString() ? k.toString() : jsonText(k);
            changes.insert(name, QJsonObject{{QStringLiteral("oldValue"), previous(name)}, {QStringLiteral("newValue"), QJsonValue::Null}});
            prefs.remove(prefix + name);
        }
    } else if (action == QLatin1StringView("storageClear")) {
        for (const QString &name : storedNames()) {
            changes.insert(name, QJsonObject{{QStringLiteral("oldValue"), previous(name)}, {QStringLiteral("newValue"), QJsonValue::Null}});
            prefs.remove(prefix + name);
        }
    } else {
        return {};
    }
    // Sent after the writes are done, so a context that reads the storage on this event finds the
    // new values.
    broadcastExtensionStorageChange(requester.view, entry, area, changes);
    return {{QStringLiteral("ok"), true}};
}

// Without a mounted page nobody is told, but the stored change stands and the requester still gets
// its ok.
void ExtensionBridge::broadcastExtensionStorageChange(IWebViewController *requester, const UserScript &entry,
                                                      const QString &area, const QJsonObject &changes)
{
    if (!mounted())
        return;
    // The type test and the catch make the script harmless in a page that has no listener function
    // or whose listener throws.
    const QString script = QStringLiteral("(function(){ try { if (typeof window.__cvaDispatchStorageChanged === \"function\")"
                                          "   window.__cvaDispatchStorageChanged(%1, %2);} catch(e){} })();")
                               .arg(jsonText(QJsonValue(area)), jsonText(changes));
    const QString extensionId = ExtensionRuntime::extensionKeyOf(entry).toLower();
    if (IWebViewController *background = m_runtime.backgrounds().backgroundControllerFor(ExtensionRuntime::extensionKeyOf(entry)); background && background != requester)
        background->runScript(script, ScriptWorld::Main);
    // The extension's own pages in tabs run their scripts in the page's world.
    for (browser::BrowserTab *tab : m_runtime.currentPage().tabs()->tabs()) {
        IWebViewController *view = tab->controller();
        // Skips tabs without a view, the requester itself, and pages that are not this
        // extension's. An ordinary page yields an id that does not match.
        if (!view || view == requester || m_runtime.extensionIdOfPage(view->url()) != extensionId)
            continue;
        view->runScript(script, ScriptWorld::Main);
    }
}

} // namespace corvane::extensions
