#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace corvane::platform {
class Lifecycle;
}

namespace corvane::settings {
class NotificationSwitch;
}

namespace corvane::settingsui {

// The notifications entry tile of the hub and the notifications page: copies of the app's master
// switch and of the system's permission, kept current while shown. A refresh or a change made
// elsewhere can only turn the switch off (when the system blocks notifications); turning it on is
// the user's switch or the permission request.
class NotificationsSettingsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The page (true) or the hub's tile (false); they differ in what returning to the front does.
    Q_PROPERTY(bool page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool appEnabled READ appEnabled NOTIFY changed)
    Q_PROPERTY(bool osGranted READ osGranted NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
public:
    // As QML makes it: the settings' switch, and the lifecycle of its engine's desktop layers
    // (platform::DesktopLayers, read in classBegin).
    explicit NotificationsSettingsState(QObject *parent = nullptr);
    NotificationsSettingsState(settings::NotificationSwitch *service, platform::Lifecycle &lifecycle, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    bool page() const { return m_page; }
    void setPage(bool page);
    bool appEnabled() const { return m_appEnabled; }
    bool osGranted() const { return m_osGranted; }
    bool busy() const { return m_busy; }
    QString statusText() const;

    // Reads the stored switch and the permission again (on creation, and when the page it opened
    // closed).
    Q_INVOKABLE void refresh();
    // The page's switch.
    Q_INVOKABLE void setSwitch(bool value);
    // The page's "tap to allow".
    Q_INVOKABLE void requestPermission();

signals:
    void pageChanged();
    void changed();

private:
    // Each return to the front reads the permission again.
    void follow(platform::Lifecycle &lifecycle);
    // Off while the system denies; then the copies follow.
    void followPermission();
    void show(bool enabled, bool granted);

    QPointer<settings::NotificationSwitch> m_service;
    bool m_page = false;
    bool m_appEnabled = true;
    bool m_osGranted = true;
    bool m_busy = false;
};

} // namespace corvane::settingsui
