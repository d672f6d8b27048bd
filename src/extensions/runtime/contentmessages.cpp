/*
 * Sends a message into one tab's extension world and pairs it with the answer that arrives later
 * as a separate request. performMessage files a waiter under a fresh correlation id, runs the
 * delivery script and suspends; performReply finds the waiter by that id and completes it. Both
 * work on m_waiters, so an entry must exist before its script runs, and the map may have changed
 * after each suspension.
 */
#include "extensions/runtime/contentmessages.h"

#include "extensions/runtime/extensionruntime.h"

#include "browser/browsertab.h"
#include "extensions/extensionbridgejson.h"
#include "extensions/extensionmessages.h"
#include "browser/tablistmodel.h"
#include "platform/clockwait.h"
#include <QDateTime>
#include <QCoroFuture>

namespace corvane::extensions {

using filtering::UserScript;
using webview::IWebViewController;
using webview::ScriptResult;
using webview::ScriptWorld;
using extjson::jsonText;

ContentMessages::ContentMessages(ExtensionRuntime &runtime)
    : m_runtime(runtime)
{
}

QString ContentMessages::nextCorrelationId()
{
    // The counter keeps ids apart within one millisecond: at 1700000000000 ms with the counter at
    // 3 the id is cr_1700000000000000_3, and the next one ends in _4.
    return QStringLiteral("cr_%1_%2").arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(m_counter++);
}

QCoro::Task<QJsonObject> ContentMessages::performMessage(QString action, QJsonObject request, UserScript entry)
{
    const QPointer<ContentMessages> self(this);
    const bool toContent = action == QLatin1StringView("sendToContent");
    const QJsonValue message = request.value(toContent ? u"message" : u"msg");
    // The sender is the extension whose world or page asked, whatever the request says: its
    // message reaches its own content scripts only, and only they can answer it.
    const QString sender = ExtensionRuntime::extensionKeyOf(entry);
    // Tab ids of the extension API are indexes + 1.
    const int index = extmessages::tabIndexOf(request.value(u"tabId")).value_or(m_runtime.currentPage().currentIndex());
    const QJsonObject undelivered{{QStringLiteral("delivered"), false}, {QStringLiteral("reply"), QJsonValue::Null}};
    // Covers an index outside the tab list, including a negative current index, and a tab without
    // a view. No waiter exists yet, so nothing needs removing.
    if (index < 0 || index >= m_runtime.currentPage().tabs()->count() || !m_runtime.currentPage().tabs()->at(index)->controller())
        co_return undelivered;
    browser::BrowserTab *target = m_runtime.currentPage().tabs()->at(index);
    const QString correlation = nextCorrelationId();
    const Waiter waiter{target->id(), sender, {}};
    // Filed before the script runs, because a content script may answer before runScript
    // completes. The map holds a copy of the waiter, so completing it there must also wake the
    // local one awaited below.
    m_waiters.insert(correlation, waiter);
    const QJsonObject envelope{{QStringLiteral("__cvExtMsg"), true},
                               {QStringLiteral("message"), message},
                               {QStringLiteral("sender"), QJsonObject{{QStringLiteral("tab"), QJsonObject{{QStringLiteral("id"), index + 1}}},
                                                                      {QStringLiteral("id"), ExtensionRuntime::extensionKeyOf(entry)}}},
                               {QStringLiteral("targetExtId"), sender},
                               {QStringLiteral("cvCorrelationId"), correlation}};
    // Handed to the sender's own world of the tab directly: the page never sees it, and no other
    // extension does.
    IWebViewController *targetView = target->controller();
    QList<ScriptWorld> worlds;
    if (const std::optional<ScriptWorld> own = PageScripts::worldOfEntry(targetView, entry))
        worlds.append(*own);
    const QString delivery =
        QStringLiteral("(function(){try{window.__cvDeliverExtMsg&&window.__cvDeliverExtMsg(%1);}catch(e){}})();true;").arg(jsonText(envelope));
    const QPointer<IWebViewController> targetGuard(targetView);
    // This failure stands if the entry has no world in the tab, as the loop then never runs.
    ScriptResult ran{false, {}, QStringLiteral("no content scripts in the tab")};
    for (const ScriptWorld world : std::as_const(worlds)) {
        if (!targetGuard)
            break;
        auto running = targetGuard->runScript(delivery, world);
        const ScriptResult one = co_await running;
        if (!self)
            co_return undelivered;
        // One successful run is enough: a later failure does not replace it.
        if (one.ok || !ran.ok)
            ran = one;
    }
    if (!self)
        co_return undelivered;
    if (!ran.ok) {
        m_waiters.remove(correlation);
        QJsonObject failed = undelivered;
        failed.insert(QStringLiteral("error"), ran.error);
        co_return failed;
    }
    // The completion is passed as a parameter, so it lives in the coroutine's frame; a capture
    // would die with the temporary lambda.
    const std::optional<QJsonValue> answer = co_await platform::withTimeout(
        [](platform::Completion<QJsonValue> reply) -> QCoro::Task<QJsonValue> { co_return co_await reply.wait(); }(waiter.reply),
        replyWaitMs, this);
    if (!self)
        co_return undelivered;
    // After a timeout this drops the waiter, so a late answer finds nothing; after an answer it is
    // already gone. A timeout still reports delivered true, with a null reply.
    m_waiters.remove(correlation);
    co_return QJsonObject{{QStringLiteral("delivered"), true}, {QStringLiteral("reply"), answer.value_or(QJsonValue(QJsonValue::Null))}};
}

// Returns ok in every case, so the sender of an answer cannot tell whether it was accepted.
QJsonObject ContentMessages::performReply(const ExtRequester &requester, const QJsonObject &request,
                                          const UserScript &entry)
{
    const QJsonObject ok{{QStringLiteral("ok"), true}};
    const QString correlation = request.value(u"cvCorrelationId").toString();
    const auto it = m_waiters.find(correlation);
    if (correlation.isEmpty() || it == m_waiters.end())
        return ok;
    // Only the tab the message went to, and only the extension it was for, can answer it.
    const browser::BrowserTab *from = nullptr;
    for (const browser::BrowserTab *tab : m_runtime.currentPage().tabs()->tabs()) {
        if (requester.view && tab->controller() == requester.view)
            from = tab;
    }
    if (!from || from->id() != it->tabId || it->extensionId != ExtensionRuntime::extensionKeyOf(entry))
        return ok;
    // Copied out before the erase invalidates the iterator, and completed last, because the
    // resumed performMessage may change m_waiters itself.
    platform::Completion<QJsonValue> reply = it->reply;
    m_waiters.erase(it);
    reply.complete(request.contains(u"reply") ? request.value(u"reply") : QJsonValue(QJsonValue::Null));
    return ok;
}

void ContentMessages::clear()
{
    // The map is emptied first, so waiters resumed by complete cannot disturb the loop.
    const auto waiters = std::exchange(m_waiters, {});
    for (Waiter waiter : waiters)
        waiter.reply.complete(QJsonValue(QJsonValue::Null));
}

void ContentMessages::forgetTab(const QString &tabId)
{
    // Unlike clear, this completes nothing: a performMessage still waiting on the tab ends at its
    // timeout.
    m_waiters.removeIf([&tabId](const QHash<QString, Waiter>::iterator it) { return it->tabId == tabId; });
}

} // namespace corvane::extensions
