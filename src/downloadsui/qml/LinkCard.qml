pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvane.Ui
import QtQuick.Layouts
import Corvane.I18n

// One saved link as a card, in the list form (a row) or the grid form (a column): its preview
// picture or site box, host, title, description and age, and a menu of its actions.
Rectangle {
    id: card

    required property var link
    required property bool dark
    // The site's own colour, or an extension's accent, moved until it reads on the card.
    readonly property color hostColour: ThemeColorService.readableOn(card.link.color, ThemeColorService.colorsFor(card.dark).card)
    required property bool grid
    required property color accent
    signal openRequested()
    signal copyRequested()
    signal shareRequested()
    signal editRequested()
    signal deleteRequested()
    // Whether the card and its menu button are stops of the keyboard's Tab order; a kit list or
    // grid makes only its current card one.
    property bool tabStop: true
    readonly property Item keyStop: cardStop

    function t(key) { return Catalog.text("link_storage", key) }

    radius: 16
    color: ThemeColorService.colorsFor(card.dark).card
    border.width: 1
    border.color: ThemeColorService.colorsFor(card.dark).cardStroke
    implicitHeight: card.grid ? 220 : 90
    clip: true

    objectName: "linkCard"
    TapHandler { onTapped: card.openRequested() }
    KeyStop { id: cardStop; name: card.link.title; activeFocusOnTab: card.tabStop; onActivated: card.openRequested() }

    component SiteBox: Rectangle {
        id: box
        required property var link
        color: ThemeColorService.faded(box.link.color, 0.10)
        Text {
            anchors.centerIn: parent
            text: box.link.glyph
            font.family: box.link.family
            font.pixelSize: 28
            color: card.hostColour
            textFormat: Text.PlainText
        }
    }
    component Preview: Item {
        id: preview
        required property var link
        SiteBox {
            anchors.fill: parent
            link: preview.link
            visible: picture.status !== Image.Ready
        }
        Image {
            id: picture
            objectName: "linkPreviewImage"
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            source: preview.link.ogImage
            visible: status === Image.Ready
        }
    }

    FittedMenu {
        id: menu
        objectName: "linkCardMenu"
        MenuItem { objectName: "menuCopy"; height: 44; text: card.t("copy_link"); onTriggered: card.copyRequested() }
        MenuItem { objectName: "menuShare"; height: 44; text: card.t("share"); onTriggered: card.shareRequested() }
        MenuItem {
            objectName: "menuEdit"
            height: card.link.isBookmark ? 0 : 44
            visible: !card.link.isBookmark
            text: card.t("edit")
            onTriggered: card.editRequested()
        }
        MenuItem {
            objectName: "menuDelete"
            height: card.link.isBookmark ? 0 : 44
            visible: !card.link.isBookmark
            text: card.t("delete")
            Material.foreground: ThemeColorService.destructive
            onTriggered: card.deleteRequested()
        }
    }

    RowLayout {
        visible: !card.grid
        anchors.fill: parent
        spacing: 10
        Preview {
            Layout.preferredWidth: 80
            Layout.fillHeight: true
            link: card.link
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 6
                Label {
                    visible: card.link.quick
                    text: "\u2193 " + card.t("quick_badge")
                    color: card.accent
                    font.pixelSize: 11
                    background: Rectangle { color: ThemeColorService.faded(card.accent, 0.12); radius: 4 }
                }
                Label {
                    Layout.fillWidth: true
                    text: card.link.host
                    color: card.hostColour
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                }
            }
            Label {
                objectName: "linkTitle"
                Layout.fillWidth: true
                text: card.link.title
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                visible: card.link.ogDesc !== ""
                text: card.link.ogDesc
                elide: Text.ElideRight
                textFormat: Text.PlainText
                opacity: 0.7
                font.pixelSize: 12
            }
            Label { textFormat: Text.PlainText; text: card.link.age; opacity: 0.6; font.pixelSize: 11 }
        }
        ToolButton { objectName: "linkMenuButton"; text: "\u22EF"; focusPolicy: card.tabStop ? Qt.StrongFocus : Qt.NoFocus; onClicked: menu.popup() }
    }

    ColumnLayout {
        visible: card.grid
        anchors.fill: parent
        spacing: 4
        Preview {
            Layout.fillWidth: true
            Layout.preferredHeight: 110
            link: card.link
        }
        RowLayout {
            Layout.leftMargin: 10
            Label {
                Layout.fillWidth: true
                text: card.link.host
                color: card.hostColour
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 12
            }
            Label { visible: card.link.quick; text: "\u2193"; color: card.accent }
            ToolButton { text: "\u22EF"; focusPolicy: card.tabStop ? Qt.StrongFocus : Qt.NoFocus; onClicked: menu.popup() }
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            text: card.link.title
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.bold: true
        }
        Item { Layout.fillHeight: true }
        Label { textFormat: Text.PlainText; Layout.leftMargin: 10; Layout.bottomMargin: 8; text: card.link.age; opacity: 0.6; font.pixelSize: 11 }
    }
}
