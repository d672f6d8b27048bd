pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui

// A list tile: icon badge, title, subtitle when given, and at the end the trailing element or,
// without one, a chevron. The whole row is the button.
ItemDelegate {
    id: tile
    // A stop of the keyboard's Tab order (a delegate is none by default).
    focusPolicy: Qt.StrongFocus
    property string iconName
    property string title
    property string subtitle
    property bool dark: false
    property color titleColor: SettingsStyle.primaryText(tile.dark)
    property color subtitleColor: SettingsStyle.secondaryText(tile.dark, SettingsStyle.revision)
    property alias titleFont: titleLabel.font
    // Shown in place of the chevron.
    default property alias trailing: trailingHolder.data

    Layout.fillWidth: true
    padding: 0
    horizontalPadding: 14
    verticalPadding: 10
    Accessible.name: tile.title

    background: Rectangle {
        radius: 14
        color: tile.down ? ThemeColorService.colorsFor(tile.dark).pressedOverlay : "transparent"
    }

    contentItem: RowLayout {
        spacing: 0
        IconBadge {
            iconName: tile.iconName
            visible: tile.iconName.length > 0
        }
        Item { implicitWidth: 13; visible: tile.iconName.length > 0 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                id: titleLabel
                objectName: "tileTitle"
                Layout.fillWidth: true
                text: tile.title
                // Title and subtitle lead the row whatever their script (a host or a user name in Latin letters).
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.Medium
                color: tile.titleColor
            }
            Label {
                objectName: "tileSubtitle"
                Layout.fillWidth: true
                visible: tile.subtitle.length > 0
                text: tile.subtitle
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pixelSize: 12
                color: tile.subtitleColor
            }
        }
        Row {
            id: trailingHolder
            Layout.leftMargin: 8
            spacing: 8
        }
        SettingsIcon {
            Layout.leftMargin: 8
            visible: trailingHolder.children.length === 0
            name: "chevron_right_rounded"
            size: 14
            color: SettingsStyle.chevron(tile.dark, SettingsStyle.revision)
        }
    }
}
