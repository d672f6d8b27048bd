pragma ComponentBehavior: Bound
import QtQuick
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// One tab in the overview's grids: its icon, title and domain, the more and close buttons, and the
// preview with the selection check, the group chip or the pin badge.
Rectangle {
    id: card
    objectName: "tabCard"

    property var cell: ({})
    property bool dark: true
    readonly property var theme: card.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool glass: false
    property bool selectionMode: false
    property color accent: ThemeColorService.accent
    property color titleColor: card.theme.text
    property color mutedColor: card.theme.textSecondary
    property color outlineColor: card.theme.outline
    property color surfaceColor: card.theme.card
    signal tapped()
    signal closeClicked()
    signal moreClicked()

    readonly property bool isPrivate: card.cell.isIncognito === true
    readonly property bool highlighted: card.cell.isCurrent === true || card.cell.selected === true
    readonly property bool hasGroupColor: card.cell.groupColor !== undefined && card.cell.groupColor !== null

    radius: 18
    color: card.glass ? card.theme.veil
                      : card.isPrivate ? Qt.tint(card.surfaceColor, Qt.alpha(card.theme.privateMark, 0.07)) : card.surfaceColor
    border.width: card.highlighted ? 2 : card.hasGroupColor ? 1.6 : 1
    border.color: card.highlighted ? card.accent
                : card.hasGroupColor ? card.cell.groupColor
                : card.isPrivate ? Qt.alpha(card.theme.privateMark, 0.52)
                : card.outlineColor

    Accessible.role: Accessible.Button
    Accessible.name: card.cell.accessibleName || ""
    Accessible.selected: card.highlighted

    KeyStop { name: card.Accessible.name; onActivated: card.tapped() }
    TapHandler { onTapped: card.tapped() }

    Row {
        id: top
        x: 10
        y: 8
        width: card.width - 20
        height: 32
        spacing: 8
        Rectangle {
            width: 24
            height: 24
            radius: 7
            anchors.verticalCenter: parent.verticalCenter
            color: card.isPrivate ? Qt.alpha(card.theme.privateMark, 0.16) : "transparent"
            GlyphIcon {
                anchors.centerIn: parent
                visible: card.isPrivate
                glyph: PlatformGlyphs.visibilityOff
                size: 14
                color: ThemeColorService.readableOn(card.theme.privateMark, card.color)
            }
            TabFavIcon {
                anchors.centerIn: parent
                visible: !card.isPrivate
                // A private tab's host is never looked up.
                url: card.isPrivate ? "" : (card.cell.url || "")
                size: 14
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: top.width - 32 - (more.visible ? 28 : 0) - (closeButton.visible ? 28 : 0)
            Text {
                objectName: "tabTitle"
                width: parent.width
                text: card.cell.title || ""
                textFormat: Text.PlainText
                // Beside the site's icon whatever the title's script (a Latin title in Arabic too).
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.pixelSize: 12
                font.bold: true
                color: card.titleColor
            }
            Text {
                width: parent.width
                visible: (card.cell.domain || "") !== ""
                text: card.cell.domain || ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.pixelSize: 10
                color: card.mutedColor
            }
        }
        Item {
            id: more
            objectName: "tabMoreButton"
            visible: !card.selectionMode
            width: 24
            height: 24
            anchors.verticalCenter: parent.verticalCenter
            GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("more_horiz"); size: 18; color: card.mutedColor }
            KeyStop { name: Catalog.text("media_player", "tooltip_more"); onActivated: card.moreClicked() }
            TapHandler { onTapped: card.moreClicked() }
        }
        Item {
            id: closeButton
            objectName: "tabCloseButton"
            // Pinned tabs are not closed from their card.
            visible: !card.selectionMode && card.cell.isPinned !== true
            width: 24
            height: 24
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.centerIn: parent
                width: 20
                height: 20
                radius: 10
                color: card.theme.overlay
                GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.close; size: 13; color: card.mutedColor }
            }
            KeyStop { name: Catalog.text("desktop_menu", "close_tab"); onActivated: card.closeClicked() }
            TapHandler { onTapped: card.closeClicked() }
        }
    }

    Item {
        id: previewBox
        x: 8
        y: top.y + top.height + 6
        width: card.width - 16
        height: card.height - y - 8
        TabPreview {
            anchors.fill: parent
            cell: card.cell
            dark: card.dark
            radius: 12
        }
        Rectangle {
            objectName: "selectionCheck"
            visible: card.selectionMode
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 6
            width: 25
            height: 25
            radius: 12.5
            color: card.cell.selected === true ? card.accent : card.theme.mediaScrim
            border.width: card.cell.selected === true ? 0 : 1.5
            border.color: card.theme.onMedia
            Behavior on color { ColorAnimation { duration: 160 } }
            GlyphIcon {
                anchors.centerIn: parent
                visible: card.cell.selected === true
                glyph: PlatformGlyphs.stock("check")
                size: 16
                color: ThemeColorService.textOn(card.accent)
            }
        }
        Rectangle {
            objectName: "groupChip"
            visible: card.hasGroupColor && (card.cell.groupLabel || "") !== ""
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 6
            width: chipRow.implicitWidth + 12
            height: 20
            radius: 10
            color: card.theme.mediaScrim
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 5
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 3.5
                    color: card.hasGroupColor ? card.cell.groupColor : "transparent"
                }
                Text {
                    text: card.cell.groupLabel || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: card.theme.onMedia
                }
            }
        }
        Rectangle {
            objectName: "pinBadge"
            visible: !card.selectionMode && card.cell.isPinned === true
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 6
            width: 24
            height: 24
            radius: 12
            color: card.theme.elevated
            GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("push_pin"); size: 14; color: card.accent }
        }
    }
}
