pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Ui

// A row with a switch in the accent; flipping calls toggled(value), the row itself keeps showing
// `isOn` as its owner sets it.
ItemDelegate {
    id: row
    property string iconName
    property string title
    property string subtitle
    property bool isOn: false
    property bool dark: false
    property color subtitleColor: SettingsStyle.caption(row.dark, SettingsStyle.revision)
    signal toggled(bool value)

    Layout.fillWidth: true
    horizontalPadding: 14
    verticalPadding: 8
    Accessible.name: row.title
    onClicked: row.toggled(!row.isOn)
    background: Rectangle {
        radius: 14
        color: row.down ? ThemeColorService.colorsFor(row.dark).pressedOverlay : "transparent"
    }

    contentItem: RowLayout {
        spacing: 0
        IconBadge {
            iconName: row.iconName
            visible: row.iconName.length > 0
        }
        Item { implicitWidth: 13; visible: row.iconName.length > 0 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.Medium
                color: SettingsStyle.primaryText(row.dark)
            }
            Label {
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: row.subtitleColor
            }
        }
        Switch {
            id: toggle
            objectName: "rowSwitch"
            checked: row.isOn
            Material.accent: ThemeColorService.accent
            onToggled: {
                const value = toggle.checked
                // The owner decides: the switch shows what it is told.
                toggle.checked = Qt.binding(() => row.isOn)
                row.toggled(value)
            }
        }
    }
}
