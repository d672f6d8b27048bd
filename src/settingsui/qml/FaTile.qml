pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Settings
import Corvane.Ui

// A tile whose badge is a brand glyph.
ItemDelegate {
    id: tile
    // A stop of the keyboard's Tab order (a delegate is none by default).
    focusPolicy: Qt.StrongFocus
    property string brand
    property string title
    property string subtitle
    property bool dark: false

    Layout.fillWidth: true
    horizontalPadding: 14
    verticalPadding: 10
    Accessible.name: tile.title
    background: Rectangle {
        radius: 14
        color: tile.down ? ThemeColorService.colorsFor(tile.dark).pressedOverlay : "transparent"
    }

    contentItem: RowLayout {
        spacing: 0
        Item {
            implicitWidth: 34
            implicitHeight: 34
            BrandIcon {
                anchors.centerIn: parent
                brand: tile.brand
                size: 20
                color: ThemeColorService.colorsFor(tile.dark).text
            }
        }
        Item { implicitWidth: 13 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.title
                // Set, so that it is mirrored right to left: a handle or a name in Latin letters
                // would otherwise keep to the left.
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.Medium
                color: SettingsKit.primaryText(tile.dark)
            }
            Label {
                objectName: "faTileSubtitle"
                Layout.fillWidth: true
                visible: tile.subtitle.length > 0
                text: tile.subtitle
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: SettingsKit.secondaryText(tile.dark, SettingsKit.revision)
            }
        }
        SettingsIcon {
            Layout.leftMargin: 8
            name: "chevron_right_rounded"
            size: 14
            color: SettingsKit.chevron(tile.dark, SettingsKit.revision)
        }
    }
}
