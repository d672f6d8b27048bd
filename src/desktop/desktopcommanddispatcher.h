#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace corvane::desktop {

// Hands desktop commands (the host's accelerators, the user's shortcuts) to the browser page that
// registered last. Pages register through DesktopBrowserCommandService; the host's channel reaches
// DesktopPageCommands::handleMethodCall behind the lock screen's gate.
class DesktopCommandDispatcher {
public:
    // A page's handler: runs the command and answers whether the page ran it.
    using Handler = std::function<QCoro::Task<bool>(QString command)>;

    // True when the newest registered page ran the command; false with no page registered or when
    // that page does not run it. Older pages are never asked.
    QCoro::Task<bool> dispatchToActiveBrowser(QString command);

    int registrationCount() const { return int(m_registrations.size()); }
    const QObject *activePage() const;

private:
    friend class DesktopBrowserCommandService;
    struct Registration {
        QPointer<QObject> page;
        const QObject *key = nullptr; // compared after the page has gone
        Handler handler;
    };
    QList<Registration> m_registrations; // oldest first
};

// The door through which a browser page registers its command handler with dispatcher when its
// state starts and withdraws it when the state is disposed (the dispatcher outlives the door).
class DesktopBrowserCommandService {
public:
    explicit DesktopBrowserCommandService(DesktopCommandDispatcher &dispatcher)
        : m_dispatcher(dispatcher)
    {
    }
    void attach(QObject *page, DesktopCommandDispatcher::Handler handler);
    // A page that never attached changes nothing.
    void detach(const QObject *page);

private:
    DesktopCommandDispatcher &m_dispatcher;
};

} // namespace corvane::desktop
