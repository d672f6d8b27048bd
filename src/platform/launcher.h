#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace corvane::platform {

// Hands a file, a folder or an address to the system, which opens it with the program the user
// chose for it. Every subsystem that opens something outside the app goes through the launcher it
// is handed: the composition root makes one DesktopLauncher, tests hand a FakeLauncher. Each call answers
// whether the system took it: false for a file or folder that is not there, an address that is not
// absolute, or nothing to open it with.
class Launcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Launcher() override;

    // An existing regular file, with its default application.
    bool openFile(const QString &path);
    // An existing folder, in the file manager.
    bool openFolder(const QString &path);
    // A web, mail or other address. Local files take openFile or openFolder, which check them first.
    bool openUrl(const QUrl &url);
    // The system's settings of notifications. A desktop keeps no page per application, so this is
    // the running desktop's own notification settings; false when it has none the launcher knows.
    virtual bool openNotificationSettings() = 0;
    // The system's camera privacy settings, where the camera is allowed or blocked for programs;
    // false when the running desktop has none the launcher knows.
    virtual bool openCameraSettings() = 0;

protected:
    // The checked request; true when the system took it.
    virtual bool launch(const QUrl &url) = 0;
};

// The desktop's opener (xdg-open and the desktop environment's handlers) through QDesktopServices.
// Notification and camera settings: the settings program of the desktop named in
// XDG_CURRENT_DESKTOP, found on PATH (any known one when no desktop is named).
class DesktopLauncher : public Launcher {
    Q_OBJECT
public:
    using Launcher::Launcher;

    bool openNotificationSettings() override;
    bool openCameraSettings() override;

protected:
    bool launch(const QUrl &url) override;
};

// Records what would be opened, for tests; accepts says whether the "system" takes it.
class FakeLauncher : public Launcher {
    Q_OBJECT
public:
    using Launcher::Launcher;

    QList<QUrl> launched;
    int notificationSettingsOpened = 0;
    int cameraSettingsOpened = 0;
    bool accepts = true;

    bool openNotificationSettings() override;
    bool openCameraSettings() override;

protected:
    bool launch(const QUrl &url) override;
};

} // namespace corvane::platform
