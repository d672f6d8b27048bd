pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Downloadsui

// The downloads screen. The main navigation pushes it; it asks its opener for the screens it
// leads to (gallery, image viewer, browser page) through the *Requested signals.
Page {
    id: page
    objectName: "downloadsPage"

    signal closeRequested()
    signal galleryRequested()
    signal imageViewerRequested(string path)
    signal browserPageRequested(url url)

    function t(key, params) { return Catalog.text("downloads", key, params) }
    function listAt(index) { return index === 0 ? list0 : index === 1 ? list1 : list2 }
    function openDownloadedFile(path) { pageState.opened.openDownloadedFile(path) }

    DownloadsPageState {
        id: pageState
        onRestoreScrollRequested: {
            const list = page.listAt(pageState.currentTabIndex)
            if (list && pageState.lastScrollPosition > 0)
                list.contentY = pageState.lastScrollPosition
        }
    }
    Connections {
        target: pageState.opener
        function onOpenChoiceRequested(path, title) { openChoice.ask(path, title) }
        function onTextOpenChoiceRequested(path, savedPage) { textChoice.ask(path, savedPage) }
        function onRunConfirmationRequested(path) { runConfirm.ask(path) }
        function onImageViewerRequested(path) { page.imageViewerRequested(path) }
    }
    Component.onCompleted: pageState.start()
    Component.onDestruction: {
        const list = page.listAt(pageState.currentTabIndex)
        pageState.saveScrollPosition(list ? list.contentY : 0, list !== null)
    }

    header: ToolBar {
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    objectName: "downloadsBack"
                    contentItem: GlyphIcon { glyph: pageState.selection.isSelectionMode ? PlatformGlyphs.close : PlatformGlyphs.back; size: 22; color: ScreenTheme.colors.onTopBar }
                    onClicked: pageState.selection.isSelectionMode ? pageState.selection.toggleSelectionMode() : page.closeRequested()
                }
                Label {
                    objectName: "downloadsTitle"
                    Layout.fillWidth: true
                    font.bold: true
                    text: pageState.selection.isSelectionMode ? page.t("items_selected", {count: pageState.selection.selectedItems.length})
                                                : page.t("downloads_title")
                }
                ToolButton {
                    visible: !pageState.selection.isSelectionMode
                    text: Catalog.text("media_detection_toggle", "sort_by_tooltip")
                    onClicked: sortMenu.popup()
                    FittedMenu {
                        id: sortMenu
                        Repeater {
                            model: [["date", "sort_date"], ["name", "sort_name"], ["type", "sort_type"]]
                            delegate: MenuItem {
                                required property var modelData
                                text: Catalog.text("media_detection_toggle", modelData[1])
                                      + (pageState.sortBy === modelData[0] ? (pageState.sortAscending ? " \u2191" : " \u2193") : "")
                                onTriggered: pageState.chooseSort(modelData[0])
                            }
                        }
                    }
                }
                ToolButton { objectName: "downloadsGalleryButton"; visible: !pageState.selection.isSelectionMode; text: Catalog.text("home", "gallery"); onClicked: page.galleryRequested() }
                ToolButton {
                    visible: !pageState.selection.isSelectionMode
                    text: page.t("select_multiple_tooltip")
                    onClicked: pageState.selection.toggleSelectionMode()
                }
                ToolButton { visible: !pageState.selection.isSelectionMode; text: page.t("refresh_tooltip"); onClicked: pageState.loadDownloads() }
                ToolButton {
                    visible: !pageState.selection.isSelectionMode
                    text: "\u22EE"
                    ToolTip.text: page.t("options_tooltip")
                    onClicked: optionsMenu.popup()
                    FittedMenu {
                        id: optionsMenu
                        MenuItem { text: page.t("clear_completed"); onTriggered: pageState.clearCompleted() }
                        MenuItem { text: page.t("clear_failed"); onTriggered: pageState.clearFailed() }
                    }
                }
                ToolButton { visible: pageState.selection.isSelectionMode; text: page.t("select_all_tooltip"); onClicked: pageState.selection.selectAllItems() }
                ToolButton { visible: pageState.selection.isSelectionMode; text: page.t("deselect_all_tooltip"); onClicked: pageState.selection.deselectAllItems() }
            }
            TabBar {
                id: tabBar
                Layout.fillWidth: true
                currentIndex: pageState.currentTabIndex
                onCurrentIndexChanged: pageState.currentTabIndex = currentIndex
                TabButton { text: page.t("active_count", {count: pageState.inProgress.count}) }
                TabButton { text: page.t("complete_count", {count: pageState.completed.count}) }
                TabButton { text: page.t("failed_count", {count: pageState.failed.count}) }
            }
        }
    }

    ColumnLayout {
        // At most 920 wide, centred, on wide windows.
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.margins: 8
        width: Math.min(parent.width - 16, 920)
        spacing: 8

        TextField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            placeholderText: Catalog.text("downloads_search", "search_hint")
            placeholderTextColor: ScreenTheme.colors.textSecondary
            onTextChanged: pageState.searchQuery = text
            onActiveFocusChanged: pageState.isSearchFocused = activeFocus
            ToolButton {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: pageState.searchQuery.length > 0
                text: "\u2715"
                ToolTip.text: Catalog.text("downloads_search", "search_clear")
                onClicked: { search.clear(); search.focus = false }
            }
        }

        // The inline player of a video from the list, in at most 45 % of the body's height. Its
        // view comes with the video player (Corvane.Video), loaded only while a video plays.
        Item {
            id: inlinePlayerBox
            objectName: "inlinePlayerBox"
            Layout.fillWidth: true
            visible: pageState.player.isVideoPlaying
            readonly property size shown: pageState.player.inlinePlayerSize(inlinePlayerBox.width, page.availableHeight * 0.45,
                                                                     pageState.player.videoControlsController ? pageState.player.videoControlsController.aspectRatio : 0)
            Layout.preferredHeight: visible ? inlinePlayerBox.shown.height : 0
            Loader {
                objectName: "inlinePlayerLoader"
                anchors.centerIn: parent
                width: inlinePlayerBox.shown.width
                height: inlinePlayerBox.shown.height
                active: pageState.player.isVideoPlaying
                source: "qrc:/Corvane/Video/qml/InlineVideoPlayer.qml"
                onLoaded: {
                    item.player = Qt.binding(() => pageState.player.videoController)
                    item.controls = Qt.binding(() => pageState.player.videoControlsController)
                    item.tryExternalPlayer.connect(() => pageState.opener.openFile(pageState.player.playingFilePath))
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: pageState.currentTabIndex
            DownloadsTabList { id: list0; objectName: "downloadsList0"; tab: 0; pageState: pageState; model: pageState.inProgress
                onActionsRequested: (key, name, path) => actionSheet.openFor(key, name, path) }
            DownloadsTabList { id: list1; objectName: "downloadsList1"; tab: 1; pageState: pageState; model: pageState.completed
                onActionsRequested: (key, name, path) => actionSheet.openFor(key, name, path) }
            DownloadsTabList { id: list2; objectName: "downloadsList2"; tab: 2; pageState: pageState; model: pageState.failed
                onActionsRequested: (key, name, path) => actionSheet.openFor(key, name, path) }
        }
    }

    // Selection mode's buttons.
    Column {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 8
        visible: pageState.selection.isSelectionMode && pageState.selection.selectedItems.length > 0
        RoundButton { visible: pageState.currentTabIndex === 1; text: page.t("share_action"); onClicked: pageState.selection.shareSelectedItems() }
        RoundButton { text: page.t("delete_action"); onClicked: confirmDeleteMany.open() }
    }

    FittedMenu {
        id: actionSheet
        objectName: "downloadActions"
        property string key
        property string name
        property string path
        function openFor(k, n, p) {
            key = k; name = n; path = p
            pageState.facts.probeMediaInfo(p)
            popup()
        }
        MenuItem { text: page.t("open_action"); onTriggered: pageState.opener.openFile(actionSheet.path) }
        MenuItem { text: page.t("share_action"); onTriggered: pageState.sharing.shareFile(actionSheet.path) }
        MenuItem { text: Catalog.text("download1", "rename_action"); onTriggered: renameDialog.forPath(actionSheet.path, actionSheet.name) }
        MenuItem { text: page.t("options_tooltip"); onTriggered: factsDialog.show(actionSheet.path) }
        MenuItem { text: page.t("delete_action"); onTriggered: confirmDelete.ask(actionSheet.key, actionSheet.name, true) }
    }

    RenameDialog {
        id: renameDialog
        objectName: "renameDialog"
        pageState: pageState
        property string path
        function forPath(p, name) { path = p; openFor(name) }
        onRenamed: name => pageState.renamer.renameFile(path, name)
    }

    Dialog {
        id: confirmDelete
        objectName: "deleteDownloadDialog"
        property string key
        property bool fromDisk
        function ask(k, name, disk) {
            key = k; fromDisk = disk
            body.text = page.t("delete_file_message", {filename: name})
            open()
        }
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 420)
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.t("delete_file_title")
        Label { id: body; textFormat: Text.PlainText }
        footer: DialogButtonBox {
            DialogButton { text: page.t("cancel_button"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { text: page.t("delete_button"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: pageState.deleteEntry(key, fromDisk)
    }

    Dialog {
        id: confirmDeleteMany
        readonly property string files: pageState.selection.selectedItems.length === 1 ? page.t("file_singular") : page.t("file_plural")
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 420)
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.t("delete_multiple_title", {count: pageState.selection.selectedItems.length, files: files})
        Label { text: page.t("delete_multiple_message", {files: confirmDeleteMany.files}) }
        footer: DialogButtonBox {
            DialogButton { text: page.t("cancel_button"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { text: page.t("delete_button"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: pageState.selection.deleteSelectedItems()
    }

    Dialog {
        id: factsDialog
        function show(p) { title = p.substring(p.lastIndexOf("/") + 1); factsText.text = pageState.facts.factsLine(p, true); open() }
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 420)
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        Label { id: factsText; textFormat: Text.PlainText }
        standardButtons: Dialog.Close
    }

    Dialog {
        id: openChoice
        property string path
        function ask(p, heading) { path = p; title = heading; open() }
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 420)
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        Label { text: page.t("open_file_message") }
        footer: DialogButtonBox {
            DialogButton { text: page.t("play_in_app"); onClicked: { openChoice.close(); pageState.opener.playMedia(openChoice.path) } }
            DialogButton { text: page.t("open_external_app"); onClicked: { openChoice.close(); pageState.opener.openWithSystem(openChoice.path, false) } }
        }
    }

    // A file that can run code: nothing runs without a yes.
    Dialog {
        id: runConfirm
        objectName: "runConfirmation"
        property string path
        function ask(p) { path = p; runText.text = p.substring(p.lastIndexOf("/") + 1); open() }
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 420)
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.t("open_file_message")
        Label { id: runText; textFormat: Text.PlainText }
        standardButtons: Dialog.Cancel | Dialog.Open
        onAccepted: pageState.opener.openWithSystem(path, true)
    }

    Dialog {
        id: textChoice
        property string path
        property bool savedPage
        function ask(p, saved) {
            path = p; savedPage = saved
            title = page.t(saved ? "open_saved_page_title" : "open_text_file_title")
            open()
        }
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 420)
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        Label { text: page.t(textChoice.savedPage ? "open_saved_page_message" : "open_file_message") }
        footer: DialogButtonBox {
            DialogButton {
                visible: textChoice.savedPage
                text: Catalog.text("link_storage", "open_in_browser")
                onClicked: { textChoice.close(); page.browserPageRequested(pageState.opener.fileUrl(textChoice.path)) }
            }
            DialogButton {
                text: page.t(textChoice.savedPage ? "open_preview_text" : "open_preview")
                onClicked: { textChoice.close(); preview.show(textChoice.path) }
            }
            DialogButton { text: page.t("open_external_app_short"); onClicked: { textChoice.close(); pageState.opener.openWithSystem(textChoice.path, false) } }
        }
    }

    Drawer {
        id: preview
        edge: Qt.BottomEdge
        height: page.height * 0.85
        width: page.width
        function show(p) { previewTitle.text = p.substring(p.lastIndexOf("/") + 1); previewBody.text = pageState.opener.previewText(p); open() }
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            RowLayout {
                Label { id: previewTitle; Layout.fillWidth: true; elide: Text.ElideRight; textFormat: Text.PlainText }
                ToolButton { text: "\u2715"; onClicked: preview.close() }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextArea {
                    id: previewBody
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    font.family: "monospace"
                    font.pixelSize: 13
                    wrapMode: TextEdit.Wrap
                }
            }
        }
    }
}
