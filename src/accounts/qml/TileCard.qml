pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Navigation
import Corvane.Ui

// A rounded row with an icon box, a label over a subtitle and a chevron; a tap runs its action.
ItemDelegate {
    id: tile

    property bool dark: false
    property color cardColor: tile.dark ? "#1C1C1E" : "#FFFFFF"
    property color accent: "#4285F4"
    property var glyph
    property string label
    property string subtitle
    property color labelColor: tile.dark ? "white" : "black"
    property color subtitleColor: "#8E8E93"

    Layout.fillWidth: true
    padding: 14
    background: Rectangle {
        radius: 16
        color: tile.cardColor
        border.width: 1
        border.color: tile.dark ? "#2C2C2E" : "#E5E5EA"
    }
    contentItem: RowLayout {
        spacing: 14
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 12
            color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.12)
            GlyphIcon {
                anchors.centerIn: parent
                glyph: tile.glyph
                size: 22
                color: tile.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.label
                color: tile.labelColor
                font.pixelSize: 15
                font.bold: true
                textFormat: Text.PlainText
            }
            Label {
                Layout.fillWidth: true
                text: tile.subtitle
                color: tile.subtitleColor
                font.pixelSize: 12
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
        }
        GlyphIcon {
            glyph: PlatformGlyphs.chevronRight
            size: 20
            color: "#8E8E93"
        }
    }
}
