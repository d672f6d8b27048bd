#include "platform/launcher.h"

#include "platform/logging.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>

namespace corvane::platform {

namespace {

QPointer<Launcher> g_installed;

} // namespace

Launcher::~Launcher() = default;

Launcher &Launcher::instance()
{
    if (!g_installed) {
        static FakeLauncher nothing;
        nothing.accepts = false;
        return nothing;
    }
    return *g_installed;
}

void Launcher::setInstance(Launcher *launcher)
{
    g_installed = launcher;
}

bool Launcher::openFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    return launch(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool Launcher::openFolder(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    return launch(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool Launcher::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    if (url.isLocalFile()) {
        qCWarning(lcPlatform) << "a local file reached the address launcher; refused";
        return false;
    }
    return launch(url);
}

bool DesktopLauncher::launch(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    qCWarning(lcPlatform).noquote() << "nothing took" << redactUrlForLog(url);
    return false;
}

bool FakeLauncher::launch(const QUrl &url)
{
    launched.append(url);
    return accepts;
}

} // namespace corvane::platform
