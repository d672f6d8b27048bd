#include "desktop/desktopcommanddispatcher.h"

#include "desktop/desktoppagecommands.h"
#include "desktop/logging.h"
#include "desktop/tasks.h"

namespace corvane::desktop {

DesktopCommandDispatcher &DesktopCommandDispatcher::instance()
{
    static DesktopCommandDispatcher dispatcher;
    return dispatcher;
}

const QObject *DesktopCommandDispatcher::activePage() const
{
    for (auto it = m_registrations.crbegin(); it != m_registrations.crend(); ++it) {
        if (it->page)
            return it->page.data();
    }
    return nullptr;
}

QCoro::Task<bool> DesktopCommandDispatcher::dispatchToActiveBrowser(QString command)
{
    // A copy, newest first: a handler that opens or closes a page does not disturb the walk.
    QList<Registration> newestFirst(m_registrations.crbegin(), m_registrations.crend());
    for (const Registration &r : newestFirst) {
        if (!r.page)
            continue; // a page destroyed without detaching
        Handler handler = r.handler;
        co_return co_await handler(command);
    }
    co_return false;
}

void DesktopCommandDispatcher::handleMethodCall(const channels::MethodCall &call, const channels::Responder &responder)
{
    if (call.method != QLatin1StringView("command") || call.arguments.typeId() != QMetaType::QString) {
        responder.notImplemented();
        return;
    }
    // The host does not wait: the answer goes at once, and the command takes the road of every
    // other (the page's, or the screen it names with no page open).
    responder.success();
    const QString command = call.arguments.toString();
    detach([](QString command) -> QCoro::Task<> {
        const bool taken = co_await DesktopPageCommands::instance().dispatch(command);
        if (!taken)
            qCDebug(lcDesktop) << "host command not taken:" << command;
    }(command),
           "a host command");
}

DesktopBrowserCommandService &DesktopBrowserCommandService::instance()
{
    static DesktopBrowserCommandService service;
    return service;
}

void DesktopBrowserCommandService::attach(QObject *page, DesktopCommandDispatcher::Handler handler)
{
    if (!page || !handler)
        return;
    DesktopCommandDispatcher::instance().m_registrations.append({page, page, std::move(handler)});
}

void DesktopBrowserCommandService::detach(const QObject *page)
{
    auto &list = DesktopCommandDispatcher::instance().m_registrations;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list[i].key == page) {
            list.removeAt(i);
            return;
        }
    }
}

} // namespace corvane::desktop
