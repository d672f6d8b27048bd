pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Platform
import Corvane.Ui
import Corvane.Downloadsui
import Corvane.I18n

// The online-video playlists: one card per playlist, expandable to its links; a link opens in the
// browser, and links and playlists can be removed. It opens on the app's navigator and leaves it
// itself; an opened link closes every screen above the start screen and shows the browser.
Page {
    id: page
    objectName: "onlineVideoPlaylistsPage"

    readonly property alias pageState: pageState
    readonly property alias deleteDialog: deleteDialog
    readonly property alias entrySheet: entrySheet
    readonly property alias playlistSheet: playlistSheet
    readonly property color accent: ThemeColorService.accent
    // The ids of the expanded cards: each change of the store redraws every card.
    property var expandedIds: ({})
    function toggleExpanded(id) {
        const next = Object.assign({}, page.expandedIds)
        next[id] = !next[id]
        page.expandedIds = next
    }

    OnlineVideoPlaylistsPageState {
        id: pageState
        onBrowserPageRequested: AppNavigator.popToRoot()
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { objectName: "backButton"; onClicked: AppNavigator.pop(); contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: ScreenTheme.colors.onTopBar } }
            Label { Layout.fillWidth: true; text: Catalog.text("browser_extra", "online_playlists_title"); font.bold: true; font.pixelSize: 18 }
        }
    }

    BusyIndicator { anchors.centerIn: parent; running: pageState.isLoading; visible: running }

    ColumnLayout {
        objectName: "emptyState"
        anchors.centerIn: parent
        visible: !pageState.isLoading && pageState.playlists.length === 0
        spacing: 8
        Label { Layout.alignment: Qt.AlignHCenter; text: "\uD83C\uDF9E"; font.pixelSize: 56 }
        Label { Layout.alignment: Qt.AlignHCenter; text: Catalog.text("audio_player", "no_playlists"); font.bold: true; font.pixelSize: 17 }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: Catalog.text("browser_extra", "online_playlists_empty_hint")
            opacity: 0.7
        }
    }

    ListView {
        id: list
        objectName: "playlistList"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        topMargin: 8
        bottomMargin: 8
        clip: true
        spacing: 8
        visible: !pageState.isLoading && pageState.playlists.length > 0
        model: pageState.playlists
        delegate: Frame {
            id: card
            objectName: "playlistCard_" + card.index
            required property var modelData
            required property int index
            readonly property bool expanded: page.expandedIds[card.modelData.id] === true
            width: ListView.view.width
            padding: 0

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: playlistSheet.openFor(card.modelData.id, card.modelData.name)
            }

            ColumnLayout {
                width: parent.width
                spacing: 0
                ItemDelegate {
                    focusPolicy: Qt.StrongFocus
                    objectName: "playlistTile"
                    Layout.fillWidth: true
                    onClicked: page.toggleExpanded(card.modelData.id)
                    contentItem: RowLayout {
                        spacing: 12
                        Label { text: "\uD83C\uDFA5"; font.pixelSize: 20 }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: card.modelData.name
                                textFormat: Text.PlainText
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            Label { textFormat: Text.PlainText; objectName: "countText"; text: card.modelData.countText; opacity: 0.7; font.pixelSize: 12 }
                        }
                        ToolButton {
                            objectName: "deletePlaylistButton"
                            text: "\uD83D\uDDD1"
                            onClicked: deleteDialog.openFor(card.modelData.id, card.modelData.name)
                        }
                    }
                }
                Label {
                    objectName: "emptyPlaylist"
                    visible: card.expanded && card.modelData.entries.length === 0
                    Layout.margins: 12
                    text: Catalog.text("browser_extra", "online_playlist_empty")
                    opacity: 0.7
                }
                Repeater {
                    model: card.expanded ? card.modelData.entries : []
                    delegate: ItemDelegate {
                        id: entryRow
                        focusPolicy: Qt.StrongFocus
                        objectName: "entryRow_" + entryRow.index
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        onClicked: pageState.openUrl(entryRow.modelData.url)
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: entrySheet.openFor(card.modelData.id, entryRow.modelData.url)
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            Label { textFormat: Text.PlainText; text: entryRow.modelData.yt ? "\u25B6" : "\uD83C\uDFAC"; font.pixelSize: 18 }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    Layout.fillWidth: true
                                    text: entryRow.modelData.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: entryRow.modelData.url
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    opacity: 0.6
                                    font.pixelSize: 11
                                }
                            }
                            ToolButton {
                                objectName: "removeEntryButton"
                                implicitWidth: 32
                                font.pixelSize: 20
                                text: "\u2715"
                                onClicked: pageState.removeEntry(card.modelData.id, entryRow.modelData.url)
                            }
                        }
                    }
                }
            }
        }
    }

    // An entry's options: open it or remove it.
    Drawer {
        id: entrySheet
        objectName: "entrySheet"
        property string playlistId: ""
        property string url: ""
        function openFor(id, link) { playlistId = id; url = link; open() }
        edge: Qt.BottomEdge
        width: page.width
        height: sheetColumn.implicitHeight + 24
        ColumnLayout {
            id: sheetColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 8
            Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; opacity: 0.3; color: ScreenTheme.colors.textSecondary }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "openVideoRow"
                Layout.fillWidth: true
                text: "\u2197  " + Catalog.text("browser_extra", "online_playlists_open_video")
                onClicked: { entrySheet.close(); pageState.openUrl(entrySheet.url) }
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "removeFromPlaylistRow"
                Layout.fillWidth: true
                text: Catalog.text("browser_extra", "online_playlists_remove_entry")
                Material.foreground: ThemeColorService.destructive
                onClicked: { entrySheet.close(); pageState.removeEntry(entrySheet.playlistId, entrySheet.url) }
            }
        }
    }

    // A playlist's options: its deletion, after the confirmation.
    Drawer {
        id: playlistSheet
        objectName: "playlistSheet"
        property string playlistId: ""
        property string name: ""
        function openFor(id, title) { playlistId = id; name = title; open() }
        edge: Qt.BottomEdge
        width: page.width
        height: 80
        ItemDelegate {
            focusPolicy: Qt.StrongFocus
            objectName: "deletePlaylistRow"
            anchors.centerIn: parent
            width: parent.width
            text: Catalog.text("browser_extra", "online_playlists_delete_action")
            Material.foreground: ThemeColorService.destructive
            onClicked: { playlistSheet.close(); deleteDialog.openFor(playlistSheet.playlistId, playlistSheet.name) }
        }
    }

    // Only "Delete" deletes; any other way out counts as no.
    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property string playlistId: ""
        property string name: ""
        function openFor(id, title) { playlistId = id; name = title; open() }
        anchors.centerIn: Overlay.overlay
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: Catalog.text("browser_extra", "online_playlists_delete_title")
        width: Math.min(340, page.width - 32)
        contentItem: Label {
            objectName: "deleteMessage"
            text: Catalog.text("browser_extra", "online_playlists_delete_message", {name: deleteDialog.name})
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            DialogButton { objectName: "cancelDelete"; text: Catalog.text("audio_player", "cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { objectName: "confirmDelete"; text: Catalog.text("audio_player", "delete"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: pageState.deletePlaylist(deleteDialog.playlistId)
    }
}
