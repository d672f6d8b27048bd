#pragma once

#include <QObject>

#include <optional>

namespace corvane::platform {

class Launcher;

// The system's camera permission for the app. A query or request that fails answers no status
// (callers decide what that means). The composition root makes one DesktopCameraPermission and
// hands it to the QR scanner; tests hand a FakeCameraPermission.
class CameraPermission : public QObject {
    Q_OBJECT
public:
    enum class Status { Granted,
                        Denied,
                        PermanentlyDenied,
                        Restricted,
                        Limited };
    Q_ENUM(Status)

    // The system's camera settings open through launcher, which outlives the permission.
    explicit CameraPermission(Launcher &launcher, QObject *parent = nullptr);
    ~CameraPermission() override;

    virtual std::optional<Status> status() = 0;
    virtual std::optional<Status> request() = 0;
    // Opens the page of the system settings where the camera is allowed for the app: on a desktop
    // the system's camera settings, through the launcher it was given. False when the system has none.
    bool openAppSettings();

private:
    Launcher &m_launcher;
};

// Desktop systems here keep no per-app camera permission: the camera is the engine's to ask for,
// page by page, so the app itself counts as granted.
class DesktopCameraPermission : public CameraPermission {
    Q_OBJECT
public:
    using CameraPermission::CameraPermission;
    std::optional<Status> status() override { return Status::Granted; }
    std::optional<Status> request() override { return Status::Granted; }
};

// For tests: answers what it is told (no value: the call fails) and counts the requests.
class FakeCameraPermission : public CameraPermission {
    Q_OBJECT
public:
    using CameraPermission::CameraPermission;
    std::optional<Status> statusAnswer = Status::Granted;
    std::optional<Status> requestAnswer = Status::Granted;
    int requests = 0;
    std::optional<Status> status() override { return statusAnswer; }
    std::optional<Status> request() override
    {
        ++requests;
        return requestAnswer;
    }
};

} // namespace corvane::platform
