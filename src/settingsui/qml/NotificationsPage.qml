pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The notifications page: the app's master switch and, while the system blocks notifications, a
// card that asks for the permission.
SubPage {
    id: page
    objectName: "notificationsPage"
    title: Catalog.text("browser_extra", "notif_section_title")
    readonly property alias state: notifications
    readonly property color accent: ThemeColorService.accent
    function b(key) { return Catalog.text("browser_extra", key) }

    NotificationsSettingsState {
        id: notifications
        page: true
    }

    SettingCard {
        fill: page.cardColor
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 13
            IconBadge { iconName: "notifications_active_rounded" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: page.b("notif_master_label"); textFormat: Text.PlainText; font.pixelSize: 15; font.weight: Font.Medium; color: page.textColor }
                Label {
                    objectName: "notificationsStatus"
                    Layout.fillWidth: true
                    text: notifications.statusText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: SettingsKit.secondaryText(page.dark, SettingsKit.revision)
                }
            }
            Switch {
                id: master
                objectName: "notificationsSwitch"
                checked: notifications.appEnabled
                enabled: !notifications.busy
                Material.accent: page.accent
                onToggled: {
                    const value = master.checked
                    master.checked = Qt.binding(() => notifications.appEnabled)
                    notifications.setSwitch(value)
                }
            }
        }
    }

    SettingCard {
        objectName: "notificationsBlockedCard"
        visible: !notifications.osGranted
        Layout.topMargin: 12
        fill: page.cardColor
        ItemDelegate {
            focusPolicy: Qt.StrongFocus
            Layout.fillWidth: true
            padding: 14
            background: Item {}
            onClicked: if (!notifications.busy) notifications.requestPermission()
            contentItem: ColumnLayout {
                spacing: 8
                RowLayout {
                    spacing: 10
                    SettingsIcon { Layout.alignment: Qt.AlignTop; name: "info_outline_rounded"; size: 20; color: page.accent }
                    Label {
                        Layout.fillWidth: true
                        text: page.b("notif_os_blocked_hint")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: page.textColor
                    }
                }
                Row {
                    Layout.alignment: Qt.AlignRight
                    spacing: 4
                    BusyIndicator { visible: notifications.busy; running: visible; width: 18; height: 18 }
                    Label { visible: !notifications.busy; text: page.b("notif_tap_to_allow"); textFormat: Text.PlainText; font.pixelSize: 12; font.weight: Font.Bold; color: page.accent }
                    SettingsIcon { visible: !notifications.busy; name: "chevron_right_rounded"; size: 16; color: page.accent }
                }
            }
        }
    }
}
