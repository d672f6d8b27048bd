pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui
import Corvane.Downloadsui

// The saved links: stored links (and the chosen bookmarks) as cards in a list or a two-column
// grid, with search, sort, the add and edit sheet and per-link actions. Its opener answers
// closeRequested. A link opened in the browser closes the screen (and the app navigator's screens
// above the start screen) before its tab opens; quickDownloadRequested(url) and
// browserPageRequested(url) only tell what the state has done. The bookmark picker opens over it
// on the app's navigator. initialUrl opens the add sheet with it.
Page {
    id: page
    objectName: "linkStoragePage"

    property string initialUrl: ""
    property bool canGoBack: true
    readonly property alias pageState: pageState
    readonly property alias editSheet: editSheet
    readonly property alias openSheet: openSheet
    readonly property color accent: ThemeColorService.accent
    readonly property bool dark: Holders.theme ? Holders.theme.dark : true
    signal closeRequested()
    signal quickDownloadRequested(string url)
    signal browserPageRequested(string url)

    function t(key) { return Catalog.text("link_storage", key) }
    function reload() { pageState.load() }
    function showSnack(text) {
        MessageBars.dismiss()
        MessageBars.show(text, 2000)
    }

    LinkStoragePageState {
        id: pageState
        accent: page.accent
        dark: page.dark
        onMessageRequested: text => page.showSnack(text)
        onQuickDownloadRequested: url => page.quickDownloadRequested(url)
        onBrowserPageRequested: url => {
            page.closeRequested()
            AppNavigator.popToRoot()
            page.browserPageRequested(url)
        }
        // The catalogs hold no text of their own for a failed save: the general one.
        onSaveFailed: page.showSnack(Catalog.text("settings", "ossel_intent_failed"))
    }
    Component.onCompleted: {
        if (page.initialUrl !== "")
            Qt.callLater(function() { editSheet.openFor(null, page.initialUrl) })
    }

    header: ToolBar {
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                ToolButton { visible: page.canGoBack; onClicked: page.closeRequested(); contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: ScreenTheme.colors.onTopBar } }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label { text: page.t("stored_links"); font.bold: true; font.pixelSize: 18 }
                    Label {
                        objectName: "itemCount"
                        visible: pageState.itemCount > 0
                        text: Catalog.text("links_urls", "item_count", {n: pageState.itemCount})
                        opacity: 0.7
                        font.pixelSize: 12
                    }
                }
                ToolButton {
                    objectName: "viewButton"
                    text: pageState.gridView ? "\u2630" : "\u25A6"
                    onClicked: pageState.gridView = !pageState.gridView
                }
                ToolButton {
                    objectName: "bookmarksButton"
                    visible: pageState.includeBookmarks
                    text: "\u2606"
                    ToolTip.text: Catalog.text("links_urls", "choose_bookmarks")
                    ToolTip.visible: hovered
                    onClicked: pageState.chooseBookmarks()
                }
                ToolButton { objectName: "sortButton"; text: "\u21C5"; onClicked: sortSheet.open() }
            }
            TextField {
                id: search
                objectName: "searchField"
                Layout.fillWidth: true
                Layout.margins: 8
                placeholderText: page.t("search_saved_links")
                placeholderTextColor: ThemeColorService.colorsFor(page.dark).textSecondary
                onTextChanged: pageState.setSearchText(text)
                rightPadding: clear.visible ? clear.width : 8
                ToolButton {
                    id: clear
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: pageState.query !== ""
                    text: "\u2715"
                    onClicked: search.text = ""
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: pageState.loading
        visible: pageState.loading
    }

    ColumnLayout {
        objectName: "emptyState"
        anchors.centerIn: parent
        visible: !pageState.loading && pageState.visibleLinks.length === 0
        spacing: 8
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 72; height: 72; radius: 36
            color: ThemeColorService.faded(page.accent, 0.12)
            Label { anchors.centerIn: parent; text: "\uD83D\uDD16"; font.pixelSize: 30 }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "emptyTitle"
            Layout.alignment: Qt.AlignHCenter
            font.bold: true
            text: pageState.query !== "" ? page.t("no_results") : page.t("no_saved_links")
        }
        Label {
            textFormat: Text.PlainText
            objectName: "emptySubtitle"
            Layout.alignment: Qt.AlignHCenter
            opacity: 0.7
            text: pageState.query !== "" ? page.t("try_different_search") : page.t("tap_plus_to_save")
        }
    }

    KeyList {
        id: list
        objectName: "linkList"
        anchors.fill: parent
        anchors.margins: 12
        visible: !pageState.loading && !pageState.gridView && pageState.visibleLinks.length > 0
        model: pageState.visibleLinks
        spacing: 10
        // Room for the add button under the last card (a footer component would never be made:
        // this file's components are bound).
        bottomMargin: 80
        delegate: LinkCard {
            id: cardL
            required property var modelData
            link: cardL.modelData
            grid: false
            dark: page.dark
            accent: page.accent
            tabStop: ListView.isCurrentItem
            Keys.onUpPressed: list.moveCurrent(-1)
            Keys.onDownPressed: list.moveCurrent(1)
            onOpenRequested: openSheet.openFor(cardL.link)
            onCopyRequested: pageState.copyLink(cardL.link.url)
            onShareRequested: pageState.shareLink(cardL.link.url)
            onEditRequested: if (!cardL.link.isBookmark) editSheet.openFor(cardL.link, "")
            onDeleteRequested: if (!cardL.link.isBookmark) deleteDialog.ask(cardL.link.id)
            width: ListView.view.width
        }
    }
    KeyGrid {
        id: grid
        objectName: "linkGrid"
        anchors.fill: parent
        anchors.margins: 12
        visible: !pageState.loading && pageState.gridView && pageState.visibleLinks.length > 0
        model: pageState.visibleLinks
        cellWidth: width / 2
        cellHeight: cellWidth / 0.78
        delegate: LinkCard {
            id: cardG
            required property var modelData
            link: cardG.modelData
            grid: true
            dark: page.dark
            accent: page.accent
            tabStop: GridView.isCurrentItem
            Keys.onPressed: event => grid.keyMoved(event)
            onOpenRequested: openSheet.openFor(cardG.link)
            onCopyRequested: pageState.copyLink(cardG.link.url)
            onShareRequested: pageState.shareLink(cardG.link.url)
            onEditRequested: if (!cardG.link.isBookmark) editSheet.openFor(cardG.link, "")
            onDeleteRequested: if (!cardG.link.isBookmark) deleteDialog.ask(cardG.link.id)
            width: grid.cellWidth - 12
            height: grid.cellHeight - 12
        }
    }

    RoundButton {
        objectName: "addButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 56; height: 56
        text: "+"
        font.pixelSize: 26
        Material.background: ThemeColorService.accentFill
        Material.foreground: ThemeColorService.onAccent
        onClicked: editSheet.openFor(null, "")
    }

    // The open sheet: the quick downloader where the site is one it takes, and the browser.
    ResponsiveBottomSheet {
        id: openSheet
        objectName: "openSheet"
        property var link: ({})
        backgroundColor: ThemeColorService.colorsFor(page.dark).card
        function openFor(entry) { openSheet.link = entry; openSheet.open() }
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 4
            Rectangle { Layout.alignment: Qt.AlignHCenter; Layout.topMargin: 8; width: 36; height: 4; radius: 2; color: ThemeColorService.colorsFor(page.dark).inactiveMark }
            RowLayout {
                Layout.margins: 16
                Rectangle {
                    width: 40; height: 40; radius: 10
                    color: openSheet.link.color ? ThemeColorService.faded(openSheet.link.color, 0.12) : "transparent"
                    Text {
                        anchors.centerIn: parent
                        text: openSheet.link.glyph || ""
                        font.family: openSheet.link.family || ""
                        font.pixelSize: 20
                        color: ThemeColorService.readableOn(openSheet.link.color || ThemeColorService.colorsFor(page.dark).textSecondary, ThemeColorService.colorsFor(page.dark).card)
                        textFormat: Text.PlainText
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Label { Layout.fillWidth: true; text: openSheet.link.title || ""; elide: Text.ElideRight; textFormat: Text.PlainText; font.bold: true }
                    Label { text: openSheet.link.host || ""; color: ThemeColorService.readableOn(openSheet.link.color || ThemeColorService.colorsFor(page.dark).textSecondary, ThemeColorService.colorsFor(page.dark).card); textFormat: Text.PlainText }
                }
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "quickDownloadOption"
                Layout.fillWidth: true
                visible: openSheet.link.quick === true
                text: page.t("quick_download") + "\n" + page.t("open_in_downloader_sub")
                onClicked: { const url = openSheet.link.url; openSheet.close(); pageState.openInQuickDownloader(url) }
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "browserOption"
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                text: page.t("open_in_browser") + "\n" + page.t("open_in_browser_sub")
                onClicked: { const url = openSheet.link.url; openSheet.close(); pageState.openInBrowser(url) }
            }
        }
    }

    // The add and edit sheet.
    ResponsiveBottomSheet {
        id: editSheet
        objectName: "editSheet"
        property string editingId: ""
        readonly property alias urlField: urlField
        readonly property alias titleField: titleField
        backgroundColor: ThemeColorService.colorsFor(page.dark).card
        function openFor(entry, url) {
            pageState.resetPreview()
            editSheet.editingId = entry ? entry.id : ""
            urlField.text = entry ? entry.url : url
            titleField.text = entry ? entry.title : ""
            editSheet.open()
        }
        function save() {
            if (urlField.text.trim() === "")
                return
            const id = editSheet.editingId
            const url = urlField.text
            const title = titleField.text
            editSheet.close()
            pageState.saveLink(id, url, title)
        }
        Connections {
            target: pageState
            function onPreviewTitleFetched(title) {
                if (titleField.text === "")
                    titleField.text = title
            }
        }
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 10
            Rectangle { Layout.alignment: Qt.AlignHCenter; Layout.topMargin: 8; width: 36; height: 4; radius: 2; color: ThemeColorService.colorsFor(page.dark).inactiveMark }
            Label {
                Layout.leftMargin: 16
                font.bold: true
                font.pixelSize: 17
                text: (editSheet.editingId === "" ? "\u2295 " : "\u270E ") + (editSheet.editingId === "" ? page.t("save_a_link") : page.t("edit_link_header"))
                color: ThemeColorService.readableOn(page.accent, editSheet.backgroundColor)
            }
            ThemeTextField {
                id: urlField
                objectName: "urlField"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                placeholderText: page.t("paste_url_here")
            }
            ThemeTextField {
                id: titleField
                objectName: "titleField"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                placeholderText: page.t("title_optional")
            }
            Button {
                objectName: "fetchPreviewButton"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.preferredHeight: 44
                text: pageState.fetching ? "" : page.t("fetch_preview")
                BusyIndicator { anchors.centerIn: parent; height: 24; width: 24; running: pageState.fetching; visible: running }
                onClicked: pageState.fetchPreview(urlField.text)
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                Button { objectName: "cancelButton"; Layout.fillWidth: true; text: page.t("cancel"); onClicked: editSheet.close() }
                AccentButton {
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    text: editSheet.editingId === "" ? page.t("add_btn") : page.t("save_btn")
                    onClicked: editSheet.save()
                }
            }
        }
    }

    ResponsiveBottomSheet {
        id: sortSheet
        objectName: "sortSheet"
        backgroundColor: ThemeColorService.colorsFor(page.dark).card
        ColumnLayout {
            width: parent ? parent.width : 0
            Label { Layout.margins: 16; text: page.t("sort_by"); font.bold: true }
            Repeater {
                model: [["newest", "sort_newest_first"], ["oldest", "sort_oldest_first"], ["title", "sort_title_az"]]
                delegate: ItemDelegate {
                    id: sortRow
                    focusPolicy: Qt.StrongFocus
                    required property var modelData
                    Layout.fillWidth: true
                    text: page.t(sortRow.modelData[1]).replace(/&/g, "&&") + (pageState.sortBy === sortRow.modelData[0] ? "  \u2713" : "")
                    background: Rectangle {
                        color: pageState.sortBy === sortRow.modelData[0] ? ThemeColorService.faded(page.accent, 26 / 255) : "transparent"
                        border.color: pageState.sortBy === sortRow.modelData[0] ? ThemeColorService.faded(page.accent, 102 / 255) : "transparent"
                        radius: 10
                    }
                    onClicked: { pageState.sortBy = sortRow.modelData[0]; sortSheet.close() }
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property string linkId: ""
        function ask(id) { deleteDialog.linkId = id; deleteDialog.open() }
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.t("delete_link_title")
        Label { text: page.t("cannot_undo") }
        footer: DialogButtonBox {
            // The step that cannot be taken back in the theme's red, lettered in the ink that reads on it.
            DialogButton { text: page.t("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DestructiveButton { objectName: "confirmDelete"; text: page.t("delete"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: pageState.deleteLink(deleteDialog.linkId)
    }
}
