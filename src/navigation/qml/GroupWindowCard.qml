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
    readonly property var theme: card.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool glass: false
    property color accent: ThemeColorService.accent
    property color titleColor: card.theme.text
    property color mutedColor: card.theme.textSecondary
    signal tapped()
    signal longPressed()
    signal moreClicked()
    signal tabSelected(int index)

    readonly property color groupColor: card.cell.color || card.accent
    function tint(alpha) { return Qt.alpha(card.groupColor, alpha) }

    radius: 18
    color: card.glass ? card.theme.veil : card.theme.card
    border.width: card.glass ? 1.6 : card.cell.containsCurrent === true ? 2 : 1.6
    border.color: card.glass ? card.theme.outline : card.cell.containsCurrent === true ? card.accent : card.tint(0.55)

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
            color: card.titleColor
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
            GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("more_horiz"); size: 18; color: card.mutedColor }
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
