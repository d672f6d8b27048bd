pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Navigation
import Corvane.Ui

// A group in the all-tabs grid: its dot, name and count, and the previews of its first four tabs.
Rectangle {
    id: card
    objectName: "groupWindowCard"

    property var cell: ({})
    property bool dark: true
    property bool glass: false
    property color accent: "#2979FF"
    property color titleColor: "white"
    property color mutedColor: "#9E9E9E"
    signal tapped()
    signal longPressed()
    signal moreClicked()
    signal tabSelected(int index)

    readonly property color groupColor: card.cell.color || card.accent
    function tint(alpha) { return Qt.rgba(card.groupColor.r, card.groupColor.g, card.groupColor.b, alpha) }

    radius: 18
    color: card.glass ? (card.dark ? Qt.rgba(0, 0, 0, 0.4) : Qt.rgba(1, 1, 1, 0.55)) : (card.dark ? "#1C1C1E" : "white")
    border.width: card.glass ? 1.6 : card.cell.containsCurrent === true ? 2 : 1.6
    border.color: card.glass ? Qt.rgba(1, 1, 1, 0.14) : card.cell.containsCurrent === true ? card.accent : card.tint(0.55)

    TapHandler {
        onTapped: card.tapped()
        onLongPressed: card.longPressed()
    }

    Row {
        id: header
        x: 12
        y: 8
        width: card.width - 24
        height: 30
        spacing: 8
        Rectangle { width: 9; height: 9; radius: 4.5; color: card.groupColor; anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "groupName"
            anchors.verticalCenter: parent.verticalCenter
            width: header.width - 9 - badge.width - 28 - 24
            text: card.cell.name || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            font.bold: true
            color: card.glass ? "white" : card.titleColor
        }
        Rectangle {
            id: badge
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(20, countText.implicitWidth + 10)
            height: 20
            radius: 10
            color: card.tint(0.14)
            Text { id: countText; anchors.centerIn: parent; text: card.cell.count || 0; font.pixelSize: 11; font.bold: true; color: card.groupColor }
        }
        Item {
            objectName: "groupMoreButton"
            width: 24
            height: 24
            anchors.verticalCenter: parent.verticalCenter
            GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("more_horiz"); size: 18; color: card.glass ? "white" : card.mutedColor }
            TapHandler { onTapped: card.moreClicked() }
        }
    }

    Grid {
        id: body
        x: 8
        y: header.y + header.height + 6
        width: card.width - 16
        height: card.height - y - 8
        columns: 2
        spacing: 4
        visible: (card.cell.count || 0) > 0
        Repeater {
            model: card.cell.members || []
            delegate: Item {
                id: member
                required property var modelData
                width: (body.width - body.spacing) / 2
                height: (body.height - body.spacing) / 2
                TabPreview {
                    anchors.fill: parent
                    cell: member.modelData
                    dark: card.dark
                    radius: 9
                }
                TapHandler { onTapped: card.tabSelected(member.modelData.index) }
            }
        }
    }
    GlyphIcon {
        anchors.centerIn: body
        visible: !body.visible
        glyph: PlatformGlyphs.stock("folder")
        size: 36
        color: card.groupColor
    }
}
