pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Platform
import Corvane.Ui

// The user's own site store inside the apps sheet: a header with the new-category pill, then the
// empty state or one card per category with its sites as tiles. A tapped site goes out through
// openRequested; the host sheet opens it in the browser.
Column {
    id: section
    objectName: "siteStoreSection"

    property bool dark: true
    property color accent: ThemeColorService.accent
    readonly property color textColor: ThemeColorService.colorsFor(section.dark).text
    readonly property color subColor: ThemeColorService.colorsFor(section.dark).textSecondary
    readonly property color cardColor: ThemeColorService.colorsFor(section.dark).field
    readonly property alias sectionState: siteStore
    signal openRequested(string url)

    function t(key) { return Catalog.text("main_nav", key) }
    function askNewCategory() {
        prompt.ask("", "", section.t("site_store_new_category"), section.t("site_store_category_hint"),
                   section.t("site_store_create"), "")
    }

    spacing: 12

    SiteStoreSectionState {
        id: siteStore
        onOpenRequested: function(url) { section.openRequested(url) }
        onMessageRequested: function(text) { MessageBars.show(text, 2000) }
        onAddSiteSheetRequested: addSheet.open()
    }
    Component.onCompleted: siteStore.show()
    Component.onDestruction: siteStore.hide()

    // The header row.
    RowLayout {
        width: parent.width
        spacing: 10
        Rectangle {
            width: 28
            height: 28
            radius: 8
            color: ThemeColorService.faded(section.accent, 0.18)
            GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.apps; size: 16; color: section.accent }
        }
        Label {
            Layout.fillWidth: true
            text: section.t("site_store_title")
            font.pixelSize: 17
            font.bold: true
            color: section.textColor
        }
        AbstractButton {
            id: newCategoryButton
            objectName: "newCategoryButton"
            implicitHeight: 32
            implicitWidth: pillRow.implicitWidth + 24
            onClicked: section.askNewCategory()
            background: Rectangle {
                radius: 16
                color: ThemeColorService.faded(section.accent, newCategoryButton.hovered ? 0.26 : 0.16)
            }
            contentItem: Item {
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 4
                    GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: PlatformGlyphs.add; size: 16; color: section.accent }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.t("site_store_category")
                        font.pixelSize: 13
                        font.bold: true
                        color: section.accent
                    }
                }
            }
        }
    }

    // No category yet: an invitation to make the first.
    Rectangle {
        objectName: "siteStoreEmpty"
        visible: siteStore.empty
        width: parent.width
        height: emptyColumn.implicitHeight + 40
        radius: 18
        color: section.cardColor
        Column {
            id: emptyColumn
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 10
            GlyphIcon { anchors.horizontalCenter: parent.horizontalCenter; glyph: PlatformGlyphs.globe; size: 36; color: section.accent }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: section.t("site_store_header_title")
                font.pixelSize: 16
                font.bold: true
                color: section.textColor
                wrapMode: Text.WordWrap
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: section.t("site_store_header_sub")
                font.pixelSize: 13
                color: section.subColor
                wrapMode: Text.WordWrap
            }
            AbstractButton {
                id: emptyButton
                objectName: "emptyNewCategoryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                implicitHeight: 40
                implicitWidth: emptyRow.implicitWidth + 32
                onClicked: section.askNewCategory()
                background: Rectangle { radius: 20; color: section.accent; opacity: emptyButton.hovered ? 0.85 : 1 }
                contentItem: Item {
                    Row {
                        id: emptyRow
                        anchors.centerIn: parent
                        spacing: 6
                        GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: PlatformGlyphs.add; size: 18; color: ThemeColorService.textOn(section.accent) }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: section.t("site_store_new_category")
                            font.pixelSize: 14
                            font.bold: true
                            color: ThemeColorService.textOn(section.accent)
                        }
                    }
                }
            }
        }
    }

    Repeater {
        model: siteStore.categories
        delegate: Rectangle {
            id: card
            objectName: "siteStoreCategory"
            required property var modelData
            readonly property string categoryId: card.modelData.id
            readonly property string categoryName: card.modelData.name
            width: section.width
            height: cardColumn.implicitHeight + 24
            radius: 18
            color: section.cardColor

            Column {
                id: cardColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10
                RowLayout {
                    width: parent.width
                    spacing: 8
                    Rectangle { width: 8; height: 8; radius: 4; color: section.accent }
                    Label {
                        Layout.fillWidth: true
                        text: card.categoryName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 15
                        font.bold: true
                        color: section.textColor
                    }
                    Rectangle {
                        objectName: "siteCountBadge"
                        visible: card.modelData.count > 0
                        implicitWidth: countLabel.implicitWidth + 12
                        implicitHeight: 20
                        radius: 10
                        color: ThemeColorService.faded(section.accent, 0.18)
                        Label {
                            id: countLabel
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: card.modelData.count
                            font.pixelSize: 11
                            font.bold: true
                            color: section.accent
                        }
                    }
                    ToolButton {
                        objectName: "categoryMenuButton"
                        implicitWidth: 32
                        implicitHeight: 32
                        contentItem: GlyphIcon { glyph: PlatformGlyphs.moreVertical; size: 18; color: section.subColor }
                        onClicked: menu.popup()
                        FittedMenu {
                            id: menu
                            objectName: "categoryMenu"
                            MenuItem {
                                objectName: "menuAddSite"
                                text: section.t("site_store_add_site")
                                onTriggered: siteStore.addSiteTo(card.categoryId)
                            }
                            MenuItem {
                                objectName: "menuRename"
                                text: section.t("site_store_rename")
                                onTriggered: prompt.ask("rename", card.categoryId, section.t("site_store_rename_category"),
                                                        card.categoryName, section.t("site_store_save"), card.categoryName)
                            }
                            MenuItem {
                                objectName: "menuDelete"
                                text: section.t("site_store_delete")
                                contentItem: Label {
                                    text: section.t("site_store_delete")
                                    color: ThemeColorService.readableOn(ThemeColorService.destructive, menu.Material.dialogColor)
                                    verticalAlignment: Text.AlignVCenter
                                }
                                onTriggered: siteStore.removeCategory(card.categoryId)
                            }
                        }
                    }
                }
                Flow {
                    visible: card.modelData.count > 0
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: card.modelData.sites
                        delegate: SiteTile {
                            required property var modelData
                            url: modelData.url
                            label: modelData.label
                            dark: section.dark
                            onTapped: siteStore.openSite(modelData.url)
                            onLongPressed: removeDialog.ask(card.categoryId, modelData.url, modelData.label, card.categoryName)
                        }
                    }
                    SiteTile {
                        objectName: "addSiteTile"
                        adding: true
                        label: section.t("site_store_add")
                        dark: section.dark
                        accent: section.accent
                        onTapped: siteStore.addSiteTo(card.categoryId)
                    }
                }
                Button {
                    objectName: "searchAddButton"
                    visible: card.modelData.count === 0
                    width: parent.width
                    flat: true
                    // A button reads "&" as the mark of its shortcut letter; the text shows it as written.
                    text: section.t("site_store_search_add").replace(/&/g, "&&")
                    onClicked: siteStore.addSiteTo(card.categoryId)
                    background: Rectangle {
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: ThemeColorService.faded(section.accent, 0.5)
                    }
                }
            }
        }
    }

    // The text prompt of a new category or a rename.
    SiteStorePromptDialog {
        id: prompt
        property string action
        property string categoryId
        function ask(what, id, title, hint, actionLabel, initialText) {
            prompt.action = what
            prompt.categoryId = id
            prompt.title = title
            prompt.hint = hint
            prompt.actionLabel = actionLabel
            prompt.initialText = initialText
            prompt.cancelLabel = section.t("site_store_cancel")
            prompt.dark = section.dark
            prompt.open()
        }
        onEntered: function(text) {
            if (prompt.action === "rename")
                siteStore.renameCategory(prompt.categoryId, text)
            else
                siteStore.addCategory(text)
        }
    }

    ConfirmDialog {
        id: removeDialog
        objectName: "removeSiteDialog"
        property string categoryId
        property string url
        function ask(id, url, label, categoryName) {
            removeDialog.categoryId = id
            removeDialog.url = url
            removeDialog.message = siteStore.removeConfirmText(label, categoryName)
            removeDialog.open()
        }
        title: section.t("site_store_remove_site")
        cancelText: section.t("site_store_cancel")
        confirmText: section.t("site_store_remove")
        // The confirm button's text sits on the dialog's own colour, not on the card.
        accent: ThemeColorService.readableOn(ThemeColorService.destructive, removeDialog.Material.dialogColor)
        Material.theme: section.dark ? Material.Dark : Material.Light
        onConfirmed: siteStore.removeSite(removeDialog.categoryId, removeDialog.url)
    }

    AddSiteSheet {
        id: addSheet
        dark: section.dark
        accent: section.accent
        onPicked: function(url, title) { siteStore.acceptPick(url, title) }
        onWebSearchRequested: function(query) { siteStore.webSearch(query) }
    }
}
