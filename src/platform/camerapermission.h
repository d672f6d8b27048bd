#pragma once

#include <QObject>

#include <optional>

namespace corvane::platform {

// The system's camera permission for the app. A query or request that fails answers no status
// (callers decide what that means). The composition root installs DesktopCameraPermission, tests
// FakeCameraPermission.
class CameraPermission : public QObject {
    Q_OBJECT
public:
    enum class Status { Granted, Denied, PermanentlyDenied, Restricted, Limited };
    Q_ENUM(Status)

    using QObject::QObject;
    ~CameraPermission() override;

    // The installed facility (the desktop one until something else is installed).
    static CameraPermission &instance();
    static void setInstance(CameraPermission *permission);

    virtual std::optional<Status> status() = 0;
    virtual std::optional<Status> request() = 0;
    // Opens the app's page of the system settings; false when the system has none.
    virtual bool openAppSettings() = 0;
};

// Desktop systems here keep no per-app camera permission: the camera is the engine's to ask for,
// page by page, so the app itself counts as granted and has no settings page to open.
class DesktopCameraPermission : public CameraPermission {
    Q_OBJECT
public:
    using CameraPermission::CameraPermission;
    std::optional<Status> status() override { return Status::Granted; }
    std::optional<Status> request() override { return Status::Granted; }
    bool openAppSettings() override { return false; }
};

// For tests: answers what it is told (no value: the call fails) and counts the calls.
class FakeCameraPermission : public CameraPermission {
    Q_OBJECT
public:
    using CameraPermission::CameraPermission;
    std::optional<Status> statusAnswer = Status::Granted;
    std::optional<Status> requestAnswer = Status::Granted;
    int requests = 0;
    int settingsOpened = 0;
    std::optional<Status> status() override { return statusAnswer; }
    std::optional<Status> request() override
    {
        ++requests;
        return requestAnswer;
    }
    bool openAppSettings() override
    {
        ++settingsOpened;
        return true;
    }
};

} // namespace corvane::platform
