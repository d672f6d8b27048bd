#include "platform/camerapermission.h"

#include "platform/launcher.h"

namespace corvane::platform {

CameraPermission::~CameraPermission() = default;

bool CameraPermission::openAppSettings()
{
    return Launcher::instance().openCameraSettings();
}

} // namespace corvane::platform
