#pragma once

#include "desktop/notificationservice.h"

#include <QStringList>

namespace corvane::testsupport {

// The notification service's screens as a test sees them: the navigator is ready and a tap on a
// download notice notes "downloads" in `opened` instead of opening the screen.
inline desktop::NotificationService::Screens recordingNotificationScreens(QStringList &opened)
{
    desktop::NotificationService::Screens screens;
    screens.navigatorReady = [] { return true; };
    screens.downloads = [&opened](std::function<void()>) {
        opened.append(QStringLiteral("downloads"));
        return false;
    };
    return screens;
}

} // namespace corvane::testsupport
