#include "platform/camerapermission.h"

#include "platform/launcher.h"

#include <QPointer>

namespace corvane::platform {

namespace {
QPointer<CameraPermission> &installed()
{
    static QPointer<CameraPermission> permission;
    return permission;
}
} // namespace

CameraPermission::~CameraPermission() = default;

CameraPermission &CameraPermission::instance()
{
    if (CameraPermission *p = installed())
        return *p;
    static DesktopCameraPermission desktop;
    return desktop;
}

void CameraPermission::setInstance(CameraPermission *permission)
{
    installed() = permission;
}

bool CameraPermission::openAppSettings()
{
    return Launcher::instance().openCameraSettings();
}

} // namespace corvane::platform
