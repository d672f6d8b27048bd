pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Ui

// A group in the groups list: its mosaic, dot, name and age, and a more button.
Rectangle {
    id: tile
    objectName: "groupListTile"

    property var cell: ({})
    property bool dark: true
    property bool glass: false
    property color accent: "#2979FF"
    property color titleColor: "white"
    property color mutedColor: "#9E9E9E"
    signal tapped()
    signal moreClicked()

    readonly property color groupColor: tile.cell.color || tile.accent

    radius: 16
    color: tile.glass ? (tile.dark ? Qt.rgba(0, 0, 0, 0.4) : Qt.rgba(1, 1, 1, 0.55)) : (tile.dark ? "#1C1C1E" : "white")
    border.width: tile.cell.containsCurrent === true ? 1.5 : 1
    border.color: tile.cell.containsCurrent === true ? Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.55)
                                                    : (tile.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08))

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
                    color: tile.glass ? "white" : tile.titleColor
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
            ToolTip.text: "More"
            contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("more_horiz"); size: 20; color: tile.mutedColor }
            onClicked: tile.moreClicked()
        }
    }
}
