pragma ComponentBehavior: Bound
import QtQuick
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// "Most visited" under the shortcut grid: up to three site chips; in edit mode each offers "Add".
// Nothing at all without visits.
Item {
    id: strip
    objectName: "mostVisitedStrip"

    required property MainNavControllerState nav
    property bool dark: true
    readonly property var theme: strip.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool overBackground: false
    property color overBackgroundText: ScreenTheme.colors.text
    property color accent: ScreenTheme.accentText

    visible: strip.nav.search.mostVisited.length > 0
    implicitHeight: strip.visible ? column.implicitHeight + 18 : 0

    Column {
        id: column
        y: 18
        x: 20
        width: strip.width - 36
        spacing: 10
        Text {
            text: Catalog.text("main_nav", "shortcuts_most_visited")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: strip.overBackground ? strip.overBackgroundText : ScreenTheme.colors.textSecondary
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: strip.nav.search.mostVisited
                delegate: Rectangle {
                    id: chip
                    objectName: "mostVisitedChip"
                    required property var modelData
                    required property int index
                    height: 34
                    width: chipRow.implicitWidth + 20
                    radius: 17
                    color: strip.overBackground ? strip.theme.veil
                                                : (strip.dark ? strip.theme.card : strip.theme.chip)
                    border.width: 1
                    border.color: strip.theme.outline
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 8
                        Item {
                            width: 18
                            height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            FaviconImage {
                                id: favicon
                                anchors.fill: parent
                                url: chip.modelData.url
                                visible: favicon.ready
                            }
                            GlyphIcon {
                                anchors.centerIn: parent
                                visible: !favicon.ready
                                glyph: PlatformGlyphs.globe
                                size: 16
                                color: strip.theme.textSecondary
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 140)
                            text: chip.modelData.shownHost
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            // Over the user's picture the chip's veil follows the picture's ground, and so
                            // does its label: the colour read from that ground, not the theme's text.
                            color: strip.overBackground ? strip.overBackgroundText : ScreenTheme.colors.text
                        }
                        Rectangle {
                            objectName: "mostVisitedAdd"
                            visible: strip.nav.tiles.editing
                            anchors.verticalCenter: parent.verticalCenter
                            height: 20
                            width: addRow.implicitWidth + 12
                            radius: 10
                            color: Qt.alpha(strip.accent, 0.16)
                            Row {
                                id: addRow
                                anchors.centerIn: parent
                                spacing: 2
                                GlyphIcon { glyph: PlatformGlyphs.add; size: 12; color: strip.accent }
                                Text {
                                    text: Catalog.text("main_nav", "shortcuts_add_suggestion")
                                    font.pixelSize: 11
                                    font.bold: true
                                    color: strip.accent
                                }
                            }
                        }
                    }
                    KeyStop { name: chip.modelData.shownHost; onActivated: strip.nav.search.tapMostVisited(chip.index) }
                    TapHandler { onTapped: strip.nav.search.tapMostVisited(chip.index) }
                }
            }
        }
    }
}
