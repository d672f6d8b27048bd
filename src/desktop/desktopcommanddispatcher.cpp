#include "desktop/desktopcommanddispatcher.h"


namespace corvane::desktop {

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

void DesktopBrowserCommandService::attach(QObject *page, DesktopCommandDispatcher::Handler handler)
{
    if (!page || !handler)
        return;
    m_dispatcher.m_registrations.append({page, page, std::move(handler)});
}

void DesktopBrowserCommandService::detach(const QObject *page)
{
    auto &list = m_dispatcher.m_registrations;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list[i].key == page) {
            list.removeAt(i);
            return;
        }
    }
}

} // namespace corvane::desktop
