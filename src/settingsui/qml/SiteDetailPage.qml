pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// One site's permissions: its eight capabilities, each ask, allow or block, and reset to default.
SubPage {
    id: page
    objectName: "siteDetailPage"
    required property string host
    title: page.host
    // The accent where it is drawn, on the page's cards, as text and icons that read there.
    readonly property color accent: page.accentOnCard
    readonly property alias state: detail
    function t(key, params) { return Catalog.text("site_settings", key, params) }

    SiteDetailPageState {
        id: detail
        host: page.host
    }

    SettingCard {
        fill: page.cardColor
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 12
            SiteIcon { source: detail.iconUrl; tileSize: 40; iconSize: 28 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { Layout.fillWidth: true; text: page.host; horizontalAlignment: Text.AlignLeft; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 16; font.weight: Font.DemiBold; color: page.textColor }
                Label { objectName: "visitLine"; text: detail.visitLine; textFormat: Text.PlainText; font.pixelSize: 12; color: SettingsKit.secondaryText(page.dark, SettingsKit.revision) }
            }
        }
    }

    Repeater {
        model: detail.capabilities
        delegate: Rectangle {
            id: capability
            required property var modelData
            required property int index
            objectName: "capability_" + capability.modelData.key
            Layout.topMargin: 10
            Layout.fillWidth: true
            implicitHeight: capabilityColumn.implicitHeight + 28
            radius: 14
            color: page.cardColor
            ColumnLayout {
                id: capabilityColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 14
                spacing: 8
                RowLayout {
                    spacing: 12
                    SettingsIcon { Layout.alignment: Qt.AlignTop; name: capability.modelData.icon; size: 22; color: page.accent }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { Layout.fillWidth: true; text: capability.modelData.label; textFormat: Text.PlainText; font.pixelSize: 15; font.weight: Font.DemiBold; color: page.textColor }
                        Label { Layout.fillWidth: true; text: capability.modelData.description; textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: SettingsKit.secondaryText(page.dark, SettingsKit.revision) }
                    }
                }
                Row {
                    spacing: 8
                    Repeater {
                        model: [["site_state_ask", page.accent], ["site_state_grant", ScreenTheme.colors.successText], ["site_state_block", ScreenTheme.colors.errorText]]
                        delegate: ItemDelegate {
                            id: chip
                            focusPolicy: Qt.StrongFocus
                            required property var modelData
                            required property int index
                            objectName: "stateChip" + chip.index
                            readonly property bool current: capability.modelData.state === chip.index
                            height: 32
                            horizontalPadding: 12
                            background: Rectangle {
                                radius: 16
                                color: chip.current ? chip.modelData[1] : "transparent"
                                border.width: chip.current ? 0 : 1
                                border.color: SettingsKit.alpha(chip.modelData[1], 0.4)
                            }
                            contentItem: Label {
                                text: page.t(chip.modelData[0])
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: chip.current ? ThemeColorService.textOn(chip.modelData[1]) : chip.modelData[1]
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: detail.setPermission(capability.index, chip.index)
                        }
                    }
                }
            }
        }
    }

    Button {
        objectName: "resetSite"
        Layout.topMargin: 16
        Layout.fillWidth: true
        flat: true
        contentItem: Row {
            spacing: 8
            SettingsIcon { name: "restart_alt_rounded"; size: 18; color: page.textColor }
            Label { text: page.t("site_detail_reset"); textFormat: Text.PlainText; color: page.textColor }
        }
        background: Rectangle { radius: 12; color: "transparent"; border.width: 1; border.color: SettingsKit.secondaryText(page.dark, SettingsKit.revision) }
        onClicked: resetDialog.open()
    }

    Dialog {
        id: resetDialog
        objectName: "resetSiteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        title: page.t("site_detail_reset")
        background: Rectangle { radius: 20; color: page.cardColor }
        contentItem: Label { text: page.t("site_detail_reset_confirm", {host: page.host}); textFormat: Text.PlainText; wrapMode: Text.Wrap; color: page.textColor }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { text: page.t("site_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DestructiveButton { objectName: "resetSiteConfirm"; text: page.t("site_detail_reset"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: {
            detail.reset()
            page.close()
        }
    }
}
