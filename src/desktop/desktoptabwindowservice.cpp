#include "desktop/desktoptabwindowservice.h"

#include "desktop/logging.h"

#include <QCoreApplication>
#include <QProcess>

namespace corvane::desktop {

DesktopTabWindowService &DesktopTabWindowService::instance()
{
    static DesktopTabWindowService service;
    return service;
}

DesktopTabWindowService::DesktopTabWindowService()
    : m_starter([](const QString &program, const QStringList &arguments) {
        // An argument list, never a shell; the address is one argument whatever it holds.
        return QProcess::startDetached(program, arguments);
    })
{
}

QStringList DesktopTabWindowService::argumentsFor(bool isPrivate, const QString &url)
{
    QStringList args{QStringLiteral("--isolated-window")};
    if (isPrivate)
        args.append(QStringLiteral("--incognito"));
    args.append(url.isEmpty() ? QStringLiteral("about:blank") : url);
    return args;
}

bool DesktopTabWindowService::open(bool isPrivate, const QString &url)
{
    const QString program = QCoreApplication::applicationFilePath();
    if (!m_starter || !m_starter(program, argumentsFor(isPrivate, url))) {
        qCWarning(lcDesktop) << "a detached tab window could not start";
        return false;
    }
    return true;
}

} // namespace corvane::desktop
