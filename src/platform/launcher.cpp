#include "platform/launcher.h"

#include "platform/logging.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace corvane::platform {

namespace {

QPointer<Launcher> g_installed;

// Each desktop's notification settings, by the name it gives in XDG_CURRENT_DESKTOP.
struct NotificationSettingsProgram {
    const char *desktop;
    const char *program;
    const char *argument; // nullptr: none
};

constexpr NotificationSettingsProgram kNotificationSettings[] = {
    {"GNOME", "gnome-control-center", "notifications"},
    {"KDE", "systemsettings", "kcm_notifications"},
    {"KDE", "systemsettings5", "kcm_notifications"},
    {"XFCE", "xfce4-notifyd-config", nullptr},
    {"X-Cinnamon", "cinnamon-settings", "notifications"},
    {"MATE", "mate-notification-properties", nullptr},
    {"LXQt", "lxqt-config-notificationd", nullptr},
};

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

bool DesktopLauncher::openNotificationSettings()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const NotificationSettingsProgram &known : kNotificationSettings) {
        if (!desktops.isEmpty() && !desktops.contains(QLatin1StringView(known.desktop), Qt::CaseInsensitive))
            continue;
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(known.program));
        if (program.isEmpty())
            continue;
        const QStringList arguments = known.argument ? QStringList{QString::fromLatin1(known.argument)} : QStringList{};
        if (QProcess::startDetached(program, arguments))
            return true;
        qCWarning(lcPlatform) << "the notification settings did not start:" << known.program;
    }
    return false;
}

bool FakeLauncher::openNotificationSettings()
{
    ++notificationSettingsOpened;
    return accepts;
}

bool FakeLauncher::launch(const QUrl &url)
{
    launched.append(url);
    return accepts;
}

} // namespace corvane::platform
