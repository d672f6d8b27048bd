pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// A group in the groups list: its mosaic, dot, name and age, and a more button.
Rectangle {
    id: tile
    objectName: "groupListTile"

    property var cell: ({})
    property bool dark: true
    readonly property var theme: tile.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool glass: false
    property color accent: ThemeColorService.accent
    property color titleColor: tile.theme.text
    property color mutedColor: tile.theme.textSecondary
    signal tapped()
    signal moreClicked()

    readonly property color groupColor: tile.cell.color || tile.accent

    radius: 16
    color: tile.glass ? tile.theme.veil : tile.theme.card
    border.width: tile.cell.containsCurrent === true ? 1.5 : 1
    border.color: tile.cell.containsCurrent === true ? Qt.alpha(tile.accent, 0.55)
                                                    : tile.theme.overlay

    KeyStop { name: tile.cell.name || ""; onActivated: tile.tapped() }
    TapHandler {
        onTapped: tile.tapped()
        onLongPressed: tile.moreClicked()
    }

    Row {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 10
        GroupMosaic {
            anchors.verticalCenter: parent.verticalCenter
            cells: tile.cell.mosaic || []
            dark: tile.dark
            accent: tile.groupColor
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 60 - 40 - 20
            spacing: 4
            Row {
                spacing: 6
                width: parent.width
                Rectangle { width: 10; height: 10; radius: 5; color: tile.groupColor; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    width: parent.width - 16
                    text: tile.cell.name || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.bold: true
                    color: tile.titleColor
                }
            }
            Text {
                text: tile.cell.createdAgo || ""
                font.pixelSize: 11
                color: tile.mutedColor
            }
        }
        ToolButton {
            objectName: "groupTileMore"
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            ToolTip.visible: hovered
            ToolTip.text: Catalog.text("browser_extra", "section_more")
            contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("more_horiz"); size: 20; color: tile.mutedColor }
            onClicked: tile.moreClicked()
        }
    }
}
