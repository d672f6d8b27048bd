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
    property color cardColor: ThemeColorService.colorsFor(tile.dark).card
    property color accent: ScreenTheme.colors.accountAccent
    property var glyph
    property string label
    property string subtitle
    property color labelColor: ThemeColorService.colorsFor(tile.dark).text
    property color subtitleColor: ScreenTheme.colors.textSecondary

    Layout.fillWidth: true
    padding: 14
    background: Rectangle {
        radius: 16
        color: tile.cardColor
        border.width: 1
        border.color: ThemeColorService.colorsFor(tile.dark).cardStroke
    }
    contentItem: RowLayout {
        spacing: 14
        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 12
            color: ThemeColorService.faded(tile.accent, 0.12)
            GlyphIcon {
                anchors.centerIn: parent
                glyph: tile.glyph
                size: 22
                // The accent where it reads on its own tint over the card (a pale orange is 2.1:1).
                color: ThemeColorService.readableOn(tile.accent, Qt.tint(tile.cardColor, ThemeColorService.faded(tile.accent, 0.12)))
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
            color: ScreenTheme.colors.textSecondary
        }
    }
}
