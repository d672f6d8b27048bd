/*
 * Checks requests to open something outside the app and passes them on. The base class validates
 * the path or address, turns paths into file URLs and calls the virtual launch(), so a backend
 * repeats none of those checks. The desktop backend gives the URL to QDesktopServices and starts
 * settings programs from tables; the fake one records calls and answers with a preset flag.
 */
#include "platform/launcher.h"

#include "platform/logging.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstddef>

namespace corvane::platform {

namespace {

// A desktop's settings page, by the name the desktop gives in XDG_CURRENT_DESKTOP.
struct SettingsProgram {
    const char *desktop;
    const char *program;
    const char *argument; // nullptr: none
};

// Rows are tried from the top: on KDE, systemsettings5 is reached only when systemsettings is not
// installed or does not start.
constexpr SettingsProgram kNotificationSettings[] = {
    {"GNOME", "gnome-control-center", "notifications"},
    {"KDE", "systemsettings", "kcm_notifications"},
    {"KDE", "systemsettings5", "kcm_notifications"},
    {"XFCE", "xfce4-notifyd-config", nullptr},
    {"X-Cinnamon", "cinnamon-settings", "notifications"},
    {"MATE", "mate-notification-properties", nullptr},
    {"LXQt", "lxqt-config-notificationd", nullptr},
};

// Only GNOME's settings have a camera page (its privacy switch for programs); the other desktops
// keep no camera settings of their own.
constexpr SettingsProgram kCameraSettings[] = {
    {"GNOME", "gnome-control-center", "camera"},
};

// Starts the first program of the table that belongs to the running desktop and is installed.
template <std::size_t N>
bool startSettingsProgram(const SettingsProgram (&table)[N], const char *what)
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const SettingsProgram &known : table) {
        // The variable can hold several names: "ubuntu:GNOME" splits into two and matches the
        // GNOME row. When it is unset or empty, no row is skipped here.
        if (!desktops.isEmpty() && !desktops.contains(QLatin1StringView(known.desktop), Qt::CaseInsensitive))
            continue;
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(known.program));
        if (program.isEmpty())
            continue;
        const QStringList arguments = known.argument ? QStringList{QString::fromLatin1(known.argument)} : QStringList{};
        if (QProcess::startDetached(program, arguments))
            return true;
        qCWarning(lcPlatform) << "the" << what << "settings did not start:" << known.program;
    }
    return false;
}

} // namespace

Launcher::~Launcher() = default;

bool Launcher::openFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    // Made absolute because the program that opens the file need not share this process's working
    // directory.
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
    // Text without a scheme, such as "example.org/a", parses as a valid but relative URL, so
    // isValid() alone would let it through.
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
    return startSettingsProgram(kNotificationSettings, "notification");
}

bool DesktopLauncher::openCameraSettings()
{
    return startSettingsProgram(kCameraSettings, "camera");
}

bool FakeLauncher::openNotificationSettings()
{
    ++notificationSettingsOpened;
    return accepts;
}

bool FakeLauncher::openCameraSettings()
{
    ++cameraSettingsOpened;
    return accepts;
}

bool FakeLauncher::launch(const QUrl &url)
{
    // Recorded even when accepts is false, so a test also sees requests the "system" turned down.
    launched.append(url);
    return accepts;
}

} // namespace corvane::platform
