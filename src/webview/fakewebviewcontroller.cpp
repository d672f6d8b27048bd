/*
 * Plays a web view without an engine by recording each request in lists or counters and moving the
 * page state through the base class's note functions. load, loadHtml and reload only begin a load,
 * and the view stays loading until the test calls finishLoad or failLoad. Script and extension
 * calls return futures that are already finished, unless a silent engine is played. Adding,
 * switching and removing extensions change the one list that a listing hands back.
 */
#include "webview/fakewebviewcontroller.h"

#include <QFuture>

namespace corvane::webview {

FakeWebViewController::FakeWebViewController(const QString &tabId, QObject *parent)
    : IWebViewController(tabId, parent)
{
}

void FakeWebViewController::load(const QUrl &url, const Headers &headers)
{
    // Recorded before the delegate is asked, so a refused address still shows up in loads while
    // the page state stays untouched. Both lists grow together: entry i of loadHeaders belongs to
    // entry i of loads.
    loads.append(url);
    loadHeaders.append(headers);
    if (!decideNavigation(url, true, 0))
        return;
    // The address comes first, so whoever hears pageStarted already reads the new one from url().
    noteUrl(url);
    noteLoadStarted(url);
}

void FakeWebViewController::loadHtml(const QString &html, const QUrl &baseUrl)
{
    // Neither asks the delegate nor adds to loads; only the base address reaches the page state.
    Q_UNUSED(html);
    noteUrl(baseUrl);
    noteLoadStarted(baseUrl);
}

void FakeWebViewController::goBack()
{
    ++backs;
}

void FakeWebViewController::goForward()
{
    ++forwards;
}

void FakeWebViewController::reload()
{
    ++reloads;
    // Starting again clears the last page error and security marker, as a real load would.
    noteLoadStarted(url());
}

void FakeWebViewController::stop()
{
}

QFuture<ScriptResult> FakeWebViewController::runScript(const QString &script, ScriptWorld world)
{
    // Recorded even when the view is gone, so a test can see scripts that were sent too late.
    scripts.append(script);
    scriptWorlds.append(world);
    if (!m_alive)
        return QtFuture::makeReadyFuture(ScriptResult{false, {}, QStringLiteral("the web view is gone")});
    // With no scriptAnswer set, every script succeeds with true. An answer of std::nullopt or the
    // bare text null fails with "no result", while 0 or false counts as a success.
    std::optional<QString> answer = scriptAnswer ? scriptAnswer(script) : std::optional<QString>(QStringLiteral("true"));
    if (!answer || *answer == QLatin1StringView("null"))
        return QtFuture::makeReadyFuture(ScriptResult{false, {}, QStringLiteral("no result")});
    return QtFuture::makeReadyFuture(ScriptResult{true, *answer, {}});
}

QString FakeWebViewController::addDocumentCreationScript(const QString &source, ScriptWorld world, bool subFrames)
{
    Q_UNUSED(subFrames);
    // The empty id tells the caller nothing was registered. The counter does not move, so the
    // first script accepted after a refusal is still dcs_1.
    if (source.isEmpty() || refuseDocumentScripts)
        return {};
    const QString id = QStringLiteral("dcs_") + QString::number(m_nextScriptId++);
    documentScripts.insert(id, source);
    documentScriptWorlds.insert(id, world);
    return id;
}

bool FakeWebViewController::removeDocumentCreationScript(const QString &id)
{
    // Both maps share their ids and must lose them together. Removing the same id twice returns
    // true, then false.
    documentScriptWorlds.remove(id);
    return documentScripts.remove(id) > 0;
}

void FakeWebViewController::finishLoad(const QUrl &url)
{
    // The address may differ from the one loaded, which plays a redirect: load(a) then
    // finishLoad(b) leaves url() at b.
    noteUrl(url);
    noteLoadSucceeded(url);
}

void FakeWebViewController::failLoad(const QUrl &url, int netError, const QString &description)
{
    noteUrl(url);
    // The last argument marks a network error, so the code picks the page error: -201 gives a
    // certificate error, while 0 sets none.
    noteLoadFailed(url, netError, description, true);
}

QFuture<IWebViewController::EngineExtensionResult> FakeWebViewController::listEngineExtensions()
{
    engineCalls.append(QStringLiteral("list"));
    // Checked first, so silence wins over a set error code and over an engine that hosts nothing.
    if (engineSilent)
        return unanswered();
    // An engine without extensions gives the base class's unsupported answer even if an error code
    // is set; a hosting one returns that code as both code and text.
    if (!engineHostsExtensions || !engineErrorCode.isEmpty())
        return engineHostsExtensions ? QtFuture::makeReadyFuture(EngineExtensionResult{{}, engineErrorCode, engineErrorCode})
                                     : IWebViewController::listEngineExtensions();
    return QtFuture::makeReadyFuture(EngineExtensionResult{engineExtensions, {}, {}});
}

QFuture<IWebViewController::EngineExtensionResult> FakeWebViewController::addEngineExtension(const QString &folder)
{
    engineCalls.append(QStringLiteral("add:") + folder);
    if (engineSilent)
        return unanswered();
    if (!engineHostsExtensions || !engineErrorCode.isEmpty())
        return engineHostsExtensions ? QtFuture::makeReadyFuture(EngineExtensionResult{{}, engineErrorCode, engineErrorCode})
                                     : IWebViewController::addEngineExtension(folder);
    addedEngineFolders.append(folder);
    const EngineExtension added{QStringLiteral("native%1").arg(engineExtensions.size() + 1), QStringLiteral("added"), true};
    engineExtensions.append(added);
    // Carries only the new record, not the whole list.
    return QtFuture::makeReadyFuture(EngineExtensionResult{{added}, {}, {}});
}

QFuture<IWebViewController::EngineExtensionResult> FakeWebViewController::unanswered()
{
    // The kept copy shares its state with the returned future. It is started but not finished, so
    // a watcher gets no finished signal and a blocking wait would not return.
    QFutureInterface<EngineExtensionResult> pending;
    pending.reportStarted();
    m_unanswered.append(pending);
    return pending.future();
}

QFuture<IWebViewController::EngineExtensionResult> FakeWebViewController::setEngineExtensionEnabled(const QString &id, bool enabled)
{
    // engineSilent is not consulted here or in a removal, so both answer at once.
    engineCalls.append((enabled ? QStringLiteral("enable:") : QStringLiteral("disable:")) + id);
    if (!engineHostsExtensions || !engineErrorCode.isEmpty())
        return engineHostsExtensions ? QtFuture::makeReadyFuture(EngineExtensionResult{{}, engineErrorCode, engineErrorCode})
                                     : IWebViewController::setEngineExtensionEnabled(id, enabled);
    // An unknown id changes nothing and still succeeds.
    for (EngineExtension &e : engineExtensions) {
        if (e.id == id)
            e.enabled = enabled;
    }
    return QtFuture::makeReadyFuture(EngineExtensionResult{});
}

QFuture<IWebViewController::EngineExtensionResult> FakeWebViewController::removeEngineExtension(const QString &id)
{
    engineCalls.append(QStringLiteral("remove:") + id);
    if (!engineHostsExtensions || !engineErrorCode.isEmpty())
        return engineHostsExtensions ? QtFuture::makeReadyFuture(EngineExtensionResult{{}, engineErrorCode, engineErrorCode})
                                     : IWebViewController::removeEngineExtension(id);
    engineExtensions.removeIf([&id](const EngineExtension &e) { return e.id == id; });
    return QtFuture::makeReadyFuture(EngineExtensionResult{});
}

} // namespace corvane::webview
