// Runtime messages to an extension's background (and the two message types that open its options
// page instead), and the long-lived ports between a page and its extension's background.
#include "extensions/runtime/extensionruntime.h"

#include "browser/browsertab.h"
#include "extensions/extensionbridgejson.h"
#include "browser/logging.h"
#include "browser/tablistmodel.h"
#include "filtering/userscriptservice.h"
#include "platform/origins.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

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

// The end of a port hears that the other end let it go.
void tellPortDisconnected(const QString &portId, const ExtensionRuntime::ExtRequester &end)
{
    // The id goes in as JSON text, which makes it a quoted script literal, and the && guard lets a
    // page that never installed the receiver ignore the call. The run is not awaited, so nobody
    // learns whether it arrived.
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
    // cid is already JSON text, while msg and sender are encoded twice: {"a":1} becomes
    // "{\"a\":1}", so the dispatcher receives strings to parse. A missing dispatcher, a throw or a
    // rejected promise parks 'null', which ends the polling early instead of letting it run out.
    // The three-argument arg() fills all places in one pass, so a %2 inside a message stays as it
    // is.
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
    // The own-property test tells an answer not yet parked from one whose text is 'null'. Taking
    // the answer deletes it, so each is handed out once and the table does not keep it.
    return QStringLiteral("(function(){try{var R=window.__cvMsgResults;var id=%1;"
                          "if(!R||!Object.prototype.hasOwnProperty.call(R,id))return '__cv_pending__';"
                          "var v=R[id];delete R[id];return String(v);}catch(e){return 'null';}})()")
        .arg(cid);
}

} // namespace

QJsonObject ExtensionRuntime::runtimeMessageSender(const ExtRequester &requester, const QJsonObject &request, const QString &id,
                                                   const QJsonValue &msg)
{
    // Stays -1 when the asking view belongs to no tab; the sender then carries null for both tab
    // and documentId.
    int tabIndex = -1;
    for (int i = 0; i < tabs()->count(); ++i) {
        if (requester.view && tabs()->at(i)->controller() == requester.view)
            tabIndex = i;
    }
    browser::BrowserTab *tab = tabIndex >= 0 ? tabs()->at(tabIndex) : nullptr;
    QString senderUrl = request.value(u"senderUrl").toString();
    const QString blank = QStringLiteral("about:blank");
    // The address is settled in steps: the request's own, then the view's, then the tab's.
    // about:blank counts as unknown but is replaced only by something better, so it can still be
    // the final value.
    if ((senderUrl.isEmpty() || senderUrl == blank) && requester.view) {
        const QString current = requester.view->url().toString();
        if (senderUrl.isEmpty())
            senderUrl = current;
        else if (!current.isEmpty() && current != blank)
            senderUrl = current;
    }
    if ((senderUrl.isEmpty() || senderUrl == blank) && tab) {
        // Reached only when neither the request nor the view gave a real address; the tab's id is
        // noted even if the tab's own address turns out to be no help.
        m_committedRetryTabIds.insert(tab->id());
        if (!tab->url().isEmpty() && tab->url() != blank)
            senderUrl = tab->url();
    }
    QJsonValue documentId = QJsonValue::Null;
    QJsonValue senderTab = QJsonValue::Null;
    if (tab) {
        const QString key = id + u':' + QString::number(tabIndex);
        // A scriptId in a message is remembered for this extension and tab position, so later
        // messages from there without one still report the same documentId. With none seen yet,
        // the tab at index 2 reports "corvane-tab-3".
        const QString scriptId = msg.isObject() ? msg.toObject().value(u"scriptId").toString() : QString();
        if (!scriptId.isEmpty())
            m_extensionDocumentIds.insert(key, scriptId);
        documentId = m_extensionDocumentIds.value(key, QStringLiteral("corvane-tab-%1").arg(tabIndex + 1));
        const bool active = tabIndex == currentIndex();
        // Tab ids given to extensions are the position plus one, so the first tab has id 1 and
        // index 0. portSender numbers tabs the same way, and the two must stay in step.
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
    // The origin is derived from the address settled above, so the two agree even when the address
    // came from the view or the tab.
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("url"), senderUrl},
                       {QStringLiteral("origin"), originOf(senderUrl)},
                       {QStringLiteral("frameId"), 0},
                       {QStringLiteral("documentId"), documentId},
                       {QStringLiteral("tab"), senderTab}};
}

// Each exit returns an object with "reply". Null there may mean a real null answer, no background,
// a timeout or an options page request, and the caller cannot tell these apart. The arguments are
// taken by value because the coroutine outlives the call that started it.
QCoro::Task<QJsonObject> ExtensionRuntime::performRuntimeMessage(ExtRequester requester, QJsonObject request, UserScript entry)
{
    // The runtime can be destroyed while this coroutine is suspended, so self is checked after
    // each wait before any member is touched.
    const QPointer<ExtensionRuntime> self(this);
    const QJsonObject none{{QStringLiteral("reply"), QJsonValue::Null}};
    const QJsonValue msg = request.value(u"msg");
    // Lower-cased, so "openSettingsTab" and "OPENSETTINGSTAB" match alike. A message that is not
    // an object has an empty type and goes to the background.
    const QString type = msg.isObject() ? msg.toObject().value(u"type").toString().toLower() : QString();
    const QString id = extensionKeyOf(entry);
    if (type == QLatin1StringView("opensettingstab") || type == QLatin1StringView("openoptionspage")) {
        const std::optional<QString> options = entry.optionsFilePath();
        if (mounted() && options && QFileInfo(*options).isFile()) {
            const QString address = QUrl::fromLocalFile(*options).toString();
            // The popup that asked (or any shown over the page) goes first: the options page is
            // what the user sees next, never under the panel.
            closeExtensionPopup();
            // A child tab needs a parent, and clamp needs a range that is not empty, so having no
            // tabs is handled apart. With three tabs the index is held to 0..2, which turns a
            // current index of -1 into the first tab.
            if (tabs()->count() == 0)
                addNewTab(address);
            else
                openChildTab(address, tabs()->at(std::clamp(currentIndex(), 0, tabs()->count() - 1)), true);
        }
        co_return none;
    }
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
    // Looked up only after the waits, since the controller may have been created or replaced
    // during them; the QPointer then shows if it goes away later.
    QPointer<IWebViewController> background = backgroundControllerFor(id);
    if (!background)
        co_return none;

    // Built after the waits, so tab position, title and active state are those at delivery and not
    // those at the time of the request.
    const QJsonObject sender = runtimeMessageSender(requester, request, id, msg);

    // The background's dispatcher, once it is there (12 probes at most; then on all the same).
    for (int probe = 0; probe < runtimeReadyProbes && background; ++probe) {
        const std::optional<ScriptResult> ready = co_await platform::withTimeout(
            scriptTask(background->runScript(QStringLiteral("typeof window.__cvaDispatchMessage === \"function\""), ScriptWorld::Main)),
            runtimeReadyProbeMs, this);
        if (!self)
            co_return none;
        // A probe that timed out or failed counts as not ready, just like a "false", and costs one
        // round and the pause below.
        if (ready && ready->ok && ready->json == QLatin1StringView("true"))
            break;
        co_await platform::afterMs(runtimeReadyPauseMs, this);
        if (!self)
            co_return none;
    }
    if (!background)
        co_return none;
    // Keeps what follows the first underscore of the generated id: one such as x_7 gives cvmsg_7.
    const QString correlation = QStringLiteral("cvmsg_") + m_contentMessages.nextCorrelationId().section(u'_', 1);
    const QString cid = jsonText(correlation);
    // The answer is parked in the page under its id: the listener may answer long after this run.
    const QString dispatch = runtimeDispatchScript(cid, msg, sender);
    // The result of this run is ignored: it returns before the listener's promise settles, and
    // success or failure is learned from polling alone.
    co_await background->runScript(dispatch, ScriptWorld::Main);
    if (!self)
        co_return none;
    const QString poll = runtimePollScript(cid);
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
        // A poll that timed out, failed or gave no string is treated like a pending one: it uses
        // up an attempt, and the next may still find the answer.
        if (!value || !value->isString() || value->toString() == QLatin1StringView("__cv_pending__"))
            continue;
        const QString answer = value->toString();
        // This is the second decoding: the first unwrapped the script's string, this one reads the
        // text inside. Parked {"a":1} becomes an object, while plain text such as hello does not
        // decode and is passed on as a string.
        co_return QJsonObject{{QStringLiteral("reply"), extjson::decode(answer).value_or(QJsonValue(answer))}};
    }
    qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtBridge] runtimeSendMessage timed out — bg controller did not reply (extId=%1)").arg(id);
    co_return none;
}

QJsonObject ExtensionRuntime::portSender(const ExtRequester &requester, const QJsonObject &request, const QString &id) const
{
    QString senderUrl = request.value(u"senderUrl").toString();
    if (senderUrl.isEmpty())
        senderUrl = requester.view->url().toString();
    // Unlike runtimeMessageSender, this takes an origin named by the request first and derives one
    // from the address only when it is missing.
    QString senderOrigin = request.value(u"senderOrigin").toString();
    if (senderOrigin.isEmpty())
        senderOrigin = originOf(senderUrl);
    QJsonValue tabObject = QJsonValue::Null;
    for (int i = 0; i < tabs()->count(); ++i) {
        browser::BrowserTab *tab = tabs()->at(i);
        if (tab->controller() != requester.view)
            continue;
        // An extension's own page gets a null tab even when it is shown in one; only other pages
        // are described as tabs.
        if (!isExtensionOwnPage(QUrl(senderUrl)))
            tabObject = QJsonObject{{QStringLiteral("id"), i + 1}, {QStringLiteral("index"), i}, {QStringLiteral("url"), senderUrl}, {QStringLiteral("title"), tab->title()}, {QStringLiteral("active"), i == currentIndex()}, {QStringLiteral("windowId"), 1}};
        break;
    }
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("url"), senderUrl},
                       {QStringLiteral("origin"), senderOrigin},
                       {QStringLiteral("frameId"), 0},
                       {QStringLiteral("tab"), tabObject}};
}

// Serves both ends of a port: the page connects, then either end posts or disconnects by the same
// port id. The reply says only whether the action was carried out; messages themselves travel
// through scripts run in the other end's view.
QCoro::Task<QJsonObject> ExtensionRuntime::performPortAction(ExtRequester requester, QString action, QJsonObject request,
                                                             UserScript entry)
{
    const QPointer<ExtensionRuntime> self(this);
    const QJsonObject failed{{QStringLiteral("ok"), false}};
    const QJsonObject ok{{QStringLiteral("ok"), true}};
    const QString portId = request.value(u"portId").toString();
    const QString id = extensionKeyOf(entry);
    if (portId.isEmpty() || !requester.view)
        co_return failed;
    if (action == QLatin1StringView("portConnect")) {
        // A port id already taken belongs to its own two ends.
        if (m_extensionPorts.contains(portId))
            co_return failed;
        // Only a background started here is followed by the pause; one already running is used at
        // once.
        if (!backgroundControllerFor(id)) {
            co_await runBackgroundOnInstall(entry);
            if (!self)
                co_return failed;
            co_await platform::afterMs(300, this);
            if (!self)
                co_return failed;
        }
        QPointer<IWebViewController> background = backgroundControllerFor(id);
        if (!background) {
            qCInfo(lcBrowser).noquote() << "[Port] no bg for" << entry.name << "— port wont route";
            co_return failed;
        }
        // Registered before the background hears of the connection, so a post it makes from its
        // connect handler already finds the port.
        m_extensionPorts.insert(portId, ExtensionPort{requester, background, id});
        // An end whose view goes (its tab or popup closed) takes the port with it, and the other
        // end hears it disconnect as from the end itself. By then the id may name a later port
        // between two live ends, which stays.
        const auto endGone = [this, portId] {
            // Qt clears QPointers before it emits destroyed, so the end that went already reads as
            // null here. Nothing is found if the port was disconnected earlier, as these
            // connections outlast it.
            const auto it = m_extensionPorts.constFind(portId);
            if (it == m_extensionPorts.cend() || (it->opener.view && it->background))
                return;
            // Copied before the erase, which invalidates the iterator. If both ends are gone the
            // copy has no view and nobody is told.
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
        // A receiver that returns nothing is normal, so that error is not logged. Other failures
        // are logged, yet the port stays registered and the reply is still ok.
        if (!ran.ok && !ran.error.isEmpty() && ran.error != QLatin1StringView("the script gave no value"))
            qCInfo(lcBrowser).noquote() << "[Port] bg onConnect deliver failed:" << ran.error;
        co_return ok;
    }
    // A port answers only to the extension that opened it; another extension naming the same id is
    // refused as if the port did not exist.
    const auto it = m_extensionPorts.constFind(portId);
    if (it == m_extensionPorts.cend() || it->extensionId != id)
        co_return failed;
    // A copy, since the entry may be removed below or while a post is awaited.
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
        // The message is encoded once, so it arrives as a script value, unlike the JSON strings
        // given to the runtime dispatcher. It runs in the other end's own world, where its
        // receiver lives.
        co_await other->view->runScript(QStringLiteral("window.__cvReceivePortMessage && window.__cvReceivePortMessage(%1, %2)")
                                            .arg(jsonText(portId), jsonText(request.value(u"msg"))),
                                        other->world);
        co_return ok;
    }
    if (action == QLatin1StringView("portDisconnect")) {
        if (!fromOpener && !fromBackground)
            co_return failed;
        // Removed before the other end is told, so a disconnect it sends in return finds no port
        // and sets off no further notice.
        m_extensionPorts.remove(portId);
        if (other)
            tellPortDisconnected(portId, *other);
        co_return ok;
    }
    // An action other than the three handled above ends here, even for a known port.
    co_return failed;
}

} // namespace corvane::extensions
