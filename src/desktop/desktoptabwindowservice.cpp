#include "desktop/desktoptabwindowservice.h"

#include "desktop/logging.h"
#include "host/testhook.h"

#include <QCoreApplication>
#include <QProcess>

namespace corvane::desktop {

DesktopTabWindowService::DesktopTabWindowService()
    : m_starter(&DesktopTabWindowService::startDetached)
{
}

QProcessEnvironment DesktopTabWindowService::childEnvironment()
{
    // The test hook's socket belongs to this process: a second one listening on the same path
    // would be refused, and a test driving this window must not reach the new one by mistake.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(host::TestHook::kEnvironmentVariable));
    return environment;
}

bool DesktopTabWindowService::startDetached(const QString &program, const QStringList &arguments)
{
    // An argument list, never a shell; the address is one argument whatever it holds.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(childEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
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
