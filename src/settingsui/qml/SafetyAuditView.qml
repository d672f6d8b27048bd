pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The block audit: the total, the six kinds and the hosts with the most blocks, following every
// recorded block; the reset empties it after a confirmation.
Flickable {
    id: view
    objectName: "safetyAuditView"
    property bool dark: false
    property color cardColor: ScreenTheme.colors.card
    property color textColor: ScreenTheme.colors.text
    property color mutedColor: ScreenTheme.colors.textSecondary
    readonly property color accent: ThemeColorService.accent
    readonly property alias state: audit
    function b(key) { return Catalog.text("browser_extra", key) }

    contentHeight: column.implicitHeight + 48
    clip: true
    ScrollBar.vertical: ScrollBar {}

    SafetyAuditViewState { id: audit }

    BusyIndicator {
        anchors.centerIn: parent
        visible: audit.loading
        running: visible
        Material.accent: view.accent
    }

    ColumnLayout {
        id: column
        visible: !audit.loading
        x: Math.max(16, (view.width - 760) / 2)
        y: 8
        width: view.width - 2 * x
        spacing: 10

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: total.implicitHeight + 36
            radius: 18
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: ThemeColorService.accent }
                GradientStop { position: 1; color: ThemeColorService.accentDark }
            }
            RowLayout {
                id: total
                anchors.fill: parent
                anchors.margins: 18
                spacing: 14
                Rectangle {
                    implicitWidth: 48
                    implicitHeight: 48
                    radius: 24
                    color: ThemeColorService.faded(ThemeColorService.onAccent, 0.18)
                    SettingsIcon { anchors.centerIn: parent; name: "shield_rounded"; size: 26; color: ThemeColorService.onAccent }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: view.b("audit_total_blocked_title"); textFormat: Text.PlainText; font.pixelSize: 14; font.weight: Font.DemiBold; color: ThemeColorService.onAccent }
                    Label { objectName: "auditTotal"; text: String(audit.total); font.pixelSize: 34; font.weight: Font.ExtraBold; color: ThemeColorService.onAccent }
                    Label { Layout.fillWidth: true; text: view.b("audit_total_blocked_sub"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: ThemeColorService.onAccent }
                }
            }
        }

        SectionLabel { Layout.topMargin: 10; text: view.b("audit_categories_section") }
        Repeater {
            model: audit.categories
            delegate: Rectangle {
                id: row
                required property var modelData
                readonly property var labels: ({ads: ["block_rounded", "audit_cat_ads"], trackers: ["visibility_off_rounded", "audit_cat_trackers"],
                                                popups: ["layers_clear_rounded", "audit_cat_popups"], httpsUpgrades: ["lock_rounded", "audit_cat_https"],
                                                mixedContent: ["warning_amber_rounded", "audit_cat_mixed"],
                                                fingerprintAttempts: ["fingerprint_rounded", "audit_cat_fingerprint"]})
                objectName: "auditCategory_" + row.modelData.key
                Layout.fillWidth: true
                implicitHeight: 56
                radius: 14
                color: view.cardColor
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 16
                    spacing: 12
                    Rectangle {
                        implicitWidth: 34
                        implicitHeight: 34
                        radius: 10
                        color: SettingsKit.alpha(view.accent, view.dark ? 0.2 : 0.12)
                        SettingsIcon { anchors.centerIn: parent; name: row.labels[row.modelData.key][0]; size: 18; color: view.accent }
                    }
                    Label { Layout.fillWidth: true; text: view.b(row.labels[row.modelData.key][1]); textFormat: Text.PlainText; font.pixelSize: 15; color: view.textColor }
                    Label { textFormat: Text.PlainText; objectName: "count"; text: String(row.modelData.count); font.pixelSize: 15; font.weight: Font.Bold; color: view.textColor }
                }
            }
        }

        SectionLabel { Layout.topMargin: 10; text: view.b("audit_top_hosts_section") }
        Rectangle {
            objectName: "auditHosts"
            Layout.fillWidth: true
            implicitHeight: hosts.implicitHeight
            radius: 14
            color: view.cardColor
            ColumnLayout {
                id: hosts
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0
                RowLayout {
                    objectName: "auditHostsEmpty"
                    visible: audit.topHosts.length === 0
                    Layout.margins: 16
                    spacing: 12
                    SettingsIcon { name: "shield_moon_rounded"; size: 22; color: view.mutedColor }
                    Label { Layout.fillWidth: true; text: view.b("audit_top_hosts_empty"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 13; color: view.mutedColor }
                }
                Repeater {
                    model: audit.topHosts
                    delegate: ColumnLayout {
                        id: hostRow
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        Rectangle {
                            visible: hostRow.index > 0
                            Layout.fillWidth: true
                            Layout.leftMargin: 30
                            implicitHeight: 0.5
                            color: ThemeColorService.colorsFor(view.dark).hairline
                        }
                        RowLayout {
                            objectName: "auditHost"
                            Layout.fillWidth: true
                            Layout.margins: 14
                            spacing: 10
                            Rectangle { implicitWidth: 8; implicitHeight: 8; radius: 4; color: view.accent }
                            Label { Layout.fillWidth: true; text: hostRow.modelData.host; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 14; color: view.textColor }
                            Label { textFormat: Text.PlainText; text: String(hostRow.modelData.count); font.pixelSize: 14; font.weight: Font.Bold; color: view.textColor }
                        }
                    }
                }
            }
        }

        Button {
            objectName: "auditReset"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            Material.foreground: view.accent
            contentItem: Row {
                spacing: 6
                SettingsIcon { name: "refresh_rounded"; size: 18; color: view.accent }
                Label { text: view.b("audit_reset_button"); textFormat: Text.PlainText; font.pixelSize: 14; font.weight: Font.DemiBold; color: view.accent }
            }
            onClicked: resetDialog.open()
        }
    }

    Dialog {
        id: resetDialog
        objectName: "auditResetDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        title: view.b("audit_reset_title")
        background: Rectangle { radius: 20; color: view.cardColor }
        contentItem: Label { text: view.b("audit_reset_body"); textFormat: Text.PlainText; wrapMode: Text.Wrap; color: view.textColor }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { text: view.b("audit_reset_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { objectName: "auditResetConfirm"; text: view.b("audit_reset_confirm"); Material.foreground: view.accent; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: audit.reset()
    }
}
