/*
 * Keeps a reference to the launcher it is handed and passes on that launcher's answer when asked
 * to open the settings.
 */
#include "platform/camerapermission.h"

#include "platform/launcher.h"

namespace corvane::platform {

CameraPermission::CameraPermission(Launcher &launcher, QObject *parent)
    : QObject(parent)
    , m_launcher(launcher)
{
}

CameraPermission::~CameraPermission() = default;

bool CameraPermission::openAppSettings()
{
    return m_launcher.openCameraSettings();
}

} // namespace corvane::platform
