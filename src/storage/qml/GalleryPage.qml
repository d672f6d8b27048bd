pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui
import Corvane.Storage

// The gallery: filter chips, the grid of saved media and each file's actions. The opener passes
// an optional filter ("videos" from the home page) and listens to the requests to open a viewer.
Page {
    id: page
    objectName: "galleryPage"
    // Opened on a stack view, the page leaves it by itself when asked to close.
    onCloseRequested: if (page.StackView.view && page.StackView.view.currentItem === page) page.StackView.view.pop()
    onLockedFolderRequested: if (page.StackView.view) page.StackView.view.push("qrc:/Corvane/Storage/qml/LockedFolderPage.qml", {})
    onPreviewRequested: function(path, kind) {
        if (!page.StackView.view)
            return
        if (kind !== "audio") {
            // The media viewer on the grid's files without its audio files, at the tapped one; the
            // image viewer where the build has no media viewer.
            const files = gallery.pathsExceptKind("audio")
            const index = files.indexOf(path)
            const shown = AppNavigator.pushRoute("/media-viewer", {file: path, files: index < 0 ? [path] : files,
                                                                    initialIndex: Math.max(0, index)})
            if (!shown && kind === "image")
                page.StackView.view.push("qrc:/Corvane/Storage/qml/FullScreenImagePage.qml", {filePath: path})
        } else {
            // The audio player on the grid's audio files, at the tapped one.
            const files = gallery.pathsOfKind("audio")
            const index = files.indexOf(path)
            page.StackView.view.push(AppNavigator.route("/audio-player"),
                                     {file: path, playlist: index < 0 ? [path] : files, initialIndex: Math.max(0, index)})
        }
    }

    property string initialFilter: "all"
    // The opener shows the matching viewer (image viewer, video or audio player).
    signal previewRequested(string path, string kind)
    signal lockedFolderRequested()
    signal closeRequested()

    function t(key) { return Catalog.text("media_player", key) }

    GalleryModel {
        id: gallery
        filter: page.initialFilter
        Component.onCompleted: refresh()
        onMessage: text => toast.show(text)
        // No PIN yet: one is set up first, and the move follows it.
        onPinSetupRequested: path => {
            pinSetup.path = path
            pinSetup.ask()
        }
    }
    PinSetupDialog {
        id: pinSetup
        property string path
        onPinSet: gallery.moveToLockedFolder(pinSetup.path)
    }

    // A full page: the header starts below the window's caption band, whose buttons stay free.
    header: ToolBar {
        objectName: "pageHeader"
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "galleryBack"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: ScreenTheme.colors.onTopBar }
                onClicked: page.closeRequested()
            }
            Label {
                objectName: "galleryTitle"
                text: page.t("media_gallery")
                font.bold: true
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "lockedFolderButton"
                text: page.t("locked_folder")
                onClicked: page.lockedFolderRequested()
            }
            ToolButton {
                objectName: "onlinePlaylistsButton"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.playlist; size: 22; color: ScreenTheme.colors.onTopBar }
                Accessible.name: ToolTip.text
                ToolTip.text: Catalog.text("browser_extra", "online_playlists_gallery_tooltip")
                ToolTip.visible: hovered
                onClicked: AppNavigator.pushRoute("/online-video-playlists", {})
            }
            ToolButton {
                text: page.t("refresh")
                onClicked: gallery.refresh()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Row {
            spacing: 8
            Repeater {
                model: [["all", "all_media"], ["images", "images"], ["videos", "videos"], ["audio", "audio"]]
                // A rounded chip in the theme's colours; the chosen one in the accent's tint.
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    objectName: "chip_" + chip.modelData[0]
                    text: page.t(chip.modelData[1])
                    checkable: true
                    checked: gallery.filter === chip.modelData[0]
                    onClicked: gallery.filter = chip.modelData[0]
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 7
                    bottomPadding: 7
                    focusPolicy: Qt.StrongFocus
                    contentItem: Label {
                        text: chip.text
                        font.pixelSize: 13
                        font.weight: chip.checked ? Font.Bold : Font.Medium
                        color: chip.checked ? ScreenTheme.accentText : ScreenTheme.colors.chipLabel
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: chip.checked ? ScreenTheme.colors.chipSelected : ScreenTheme.colors.chip
                        border.width: chip.visualFocus ? 2 : 0
                        border.color: ScreenTheme.accentText
                    }
                }
            }
        }

        Label {
            text: Catalog.text("links_urls", "item_count", {n: gallery.count})
        }

        // The grid's place; with nothing to show, the empty state sits in its middle.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            KeyGrid {
                id: grid
                objectName: "galleryGrid"
                anchors.fill: parent
                clip: true
                cellWidth: 120
                cellHeight: 140
                model: gallery
                delegate: ItemDelegate {
                    id: tile
                    objectName: "galleryTile"
                    required property string path
                    required property string name
                    required property string kind
                    required property url url
                    required property string preview
                    required property int index
                    width: grid.cellWidth - 8
                    height: grid.cellHeight - 8
                    // The grid's one stop of the Tab order is its current tile.
                    focusPolicy: GridView.isCurrentItem ? Qt.StrongFocus : Qt.NoFocus
                    Keys.onPressed: event => grid.keyMoved(event)
                    Accessible.name: tile.name
                    onPressed: grid.currentIndex = tile.index
                    onClicked: page.previewRequested(tile.path, tile.kind)
                    onPressAndHold: actions.popup()
                    contentItem: Column {
                        spacing: 4
                        Rectangle {
                            width: tile.width - 16
                            height: width
                            radius: 8
                            color: ScreenTheme.colors.chip
                            Image {
                                id: picture
                                anchors.fill: parent
                                source: tile.preview
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                sourceSize.width: 240
                            }
                            Label {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                visible: picture.status !== Image.Ready || tile.kind === "video"
                                text: tile.kind === "video" ? "\u25B6" : tile.kind === "audio" ? "\u266A" : ""
                                font.pixelSize: 28
                            }
                        }
                        Label {
                            width: tile.width - 16
                            text: tile.name
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                        }
                    }
                    FittedMenu {
                        id: actions
                        MenuItem { text: page.t("preview"); onTriggered: page.previewRequested(tile.path, tile.kind) }
                        MenuItem { text: page.t("share"); onTriggered: gallery.share(tile.path) }
                        MenuItem { text: page.t("delete"); onTriggered: confirmDelete.ask(tile.path) }
                        MenuItem { objectName: "moveToLockedItem"; text: page.t("move_to_locked"); onTriggered: gallery.moveToLockedFolder(tile.path) }
                    }
                }
            }

            Label {
                visible: gallery.count === 0 && !gallery.loading
                objectName: "galleryEmpty"
                anchors.centerIn: parent
                text: page.t("no_media_found") + "\n" + page.t("downloaded_media_appear")
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    Dialog {
        id: confirmDelete
        property string path
        function ask(p) { path = p; open() }
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min((parent ? parent.width : 420) - 32, 420)
        title: page.t("delete_media")
        Label { text: page.t("delete_confirmation") }
        standardButtons: Dialog.Cancel | Dialog.Ok
        onAccepted: gallery.remove(path)
    }

    ToolTip {
        id: toast
        function show(text) { toast.text = text; toast.open() }
        timeout: 3000
        x: (page.width - width) / 2
        y: page.height - height - 24
    }
}
