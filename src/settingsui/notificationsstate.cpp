#include "settingsui/notificationsstate.h"

#include "platform/desktoplayers.h"
#include "platform/lifecycle.h"
#include "settings/neighbours.h"
#include "settingsui/settingskit.h"
#include "uikit/qmltables.h"

namespace corvane::settingsui {

using settings::NotificationSwitch;
using settings::SettingsNeighbours;

NotificationsSettingsState::NotificationsSettingsState(QObject *parent)
    : QObject(parent)
    , m_service(SettingsNeighbours::current().notifications)
{
    if (m_service)
        connect(m_service, &NotificationSwitch::enabledChanged, this, &NotificationsSettingsState::followPermission);
    refresh();
}

NotificationsSettingsState::NotificationsSettingsState(NotificationSwitch *service, platform::Lifecycle &lifecycle,
                                                       QObject *parent)
    : QObject(parent)
    , m_service(service)
{
    if (service)
        connect(service, &NotificationSwitch::enabledChanged, this, &NotificationsSettingsState::followPermission);
    follow(lifecycle);
    refresh();
}

void NotificationsSettingsState::classBegin() { follow(uikit::tableOf<platform::DesktopLayers>(*this).lifecycle); }

void NotificationsSettingsState::follow(platform::Lifecycle &lifecycle)
{
    connect(&lifecycle, &platform::Lifecycle::resumed, this, [this] {
        if (m_page)
            followPermission();
        else
            refresh();
    });
}

void NotificationsSettingsState::setPage(bool page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

QString NotificationsSettingsState::statusText() const
{
    if (m_appEnabled && m_osGranted)
        return SettingsKit::text("browser_extra", "notif_subtitle_on");
    if (m_osGranted)
        return SettingsKit::text("browser_extra", "notif_subtitle_off");
    return SettingsKit::text("browser_extra", "notif_subtitle_os_blocked");
}

void NotificationsSettingsState::show(bool enabled, bool granted)
{
    m_appEnabled = enabled && granted;
    m_osGranted = granted;
    emit changed();
}

void NotificationsSettingsState::followPermission()
{
    if (!m_service)
        return;
    const bool granted = m_service->isOsPermissionGranted();
    if (!granted && m_service->enabled())
        m_service->setEnabled(false);
    show(m_service->enabled(), granted);
}

void NotificationsSettingsState::refresh()
{
    if (!m_service)
        return;
    m_service->loadEnabledFromPrefs();
    followPermission();
}

void NotificationsSettingsState::setSwitch(bool value)
{
    if (m_busy || !m_service)
        return;
    m_busy = true;
    const bool granted = m_service->isOsPermissionGranted();
    if (!value || granted) {
        m_service->setEnabled(value);
        m_busy = false;
        show(value, granted);
        return;
    }
    m_service->setEnabled(false);
    m_busy = false;
    show(false, false);
    SettingsKit::snack(SettingsKit::text("browser_extra", "notif_os_blocked_hint"), 3000);
}

void NotificationsSettingsState::requestPermission()
{
    if (m_busy || !m_service)
        return;
    m_busy = true;
    emit changed();
    using Permission = NotificationSwitch::Permission;
    bool accepted = false;
    const Permission status = m_service->permissionStatus();
    if (status != Permission::Granted && status != Permission::PermanentlyDenied) {
        const Permission answer = m_service->requestPermission();
        accepted = answer == Permission::Granted || answer == Permission::Provisional;
        // The request itself is the user's yes to notifications.
        m_service->setEnabled(true);
    }
    bool granted = m_service->isOsPermissionGranted();
    bool settingsShown = true;
    if (!granted) {
        settingsShown = m_service->openAppSettings();
        granted = m_service->isOsPermissionGranted();
    }
    if (granted && !m_service->enabled())
        m_service->setEnabled(true);
    m_busy = false;
    show(m_service->enabled(), granted);
    // Where the system's settings could not be opened, the hint tells the user where to allow them.
    if (!granted && (!accepted || !settingsShown))
        SettingsKit::snack(SettingsKit::text("browser_extra", "notif_os_blocked_hint"), 3000);
}

} // namespace corvane::settingsui
