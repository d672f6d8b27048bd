pragma ComponentBehavior: Bound
import QtQuick
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The hub's notifications entry: the master switch's state in words; opens the notifications page.
Tile {
    id: tile
    readonly property alias state: notifications
    iconName: "notifications_active_rounded"
    title: Catalog.text("browser_extra", "notif_master_label")
    subtitle: notifications.statusText

    NotificationsSettingsState {
        id: notifications
        page: false
    }
}
