pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Library

// Adds online audio from a pasted link: the kind is shown as it is typed; Preview shows the track,
// or a playlist whose entries can then be listed and picked; confirming puts them into
// "From Links" and hands them to the library page.
ResponsiveBottomSheet {
    id: sheet
    objectName: "addUrlSheet"
    property color accent: ThemeColorService.accent
    property bool dark: true
    readonly property color foreground: ThemeColorService.colorsFor(sheet.dark).text
    readonly property alias urlState: urlState
    signal trackAdded(var track)
    signal tracksAdded(var tracks)
    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }

    function player(key) { return Catalog.text("audio_player", key) }
    function chrome(key) { return Catalog.text("audio_player_chrome", key) }
    function faint(opacity) { return ThemeColorService.faded(sheet.foreground, opacity) }

    onAboutToShow: {
        field.text = ""
        field.forceActiveFocus()
    }

    AddUrlSheetState {
        id: urlState
        open: sheet.visible
        text: field.text
        onCloseRequested: sheet.finish(undefined)
        onTrackAdded: track => sheet.trackAdded(track)
        onTracksAdded: tracks => sheet.tracksAdded(tracks)
    }

    Column {
        width: parent.width
        spacing: 10
        Item { width: 1; height: 0 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: sheet.faint(0.3)
        }
        RowLayout {
            x: 20
            width: parent.width - 40
            spacing: 10
            PlayerIcon { codePoint: 0xe157; size: 22; color: sheet.accent } // link
            Label {
                Layout.fillWidth: true
                text: sheet.player("add_from_url")
                font.bold: true
                font.pixelSize: 17
                color: sheet.foreground
            }
        }
        Rectangle { width: parent.width; height: 1; color: sheet.faint(0.1) }
        RowLayout {
            x: 16
            width: parent.width - 32
            ThemeTextField {
                id: field
                objectName: "addUrlField"
                Layout.fillWidth: true
                placeholderText: sheet.player("paste_audio_url_hint")
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                EnterKey.type: Qt.EnterKeyGo
                color: sheet.foreground
                onAccepted: urlState.resolve()
            }
            CtrlBtn {
                objectName: "addUrlPaste"
                codePoint: 0xe14f // content_paste
                color: sheet.foreground
                toolTip: sheet.player("paste")
                onTapped: {
                    urlState.pasteFromClipboard()
                    field.text = urlState.text
                    field.cursorPosition = field.text.length
                }
            }
        }

        // The body: the first state that applies.
        Column {
            x: 16
            width: parent.width - 32
            spacing: 10
            readonly property bool showsError: urlState.errorText.length > 0
            readonly property bool showsSelector: !showsError && urlState.hasPlaylist && urlState.entries.length > 0
            readonly property bool showsPlaylist: !showsError && urlState.hasPlaylist && !showsSelector
            readonly property bool showsTrack: !showsError && !urlState.hasPlaylist && urlState.hasResolved
            id: body

            RowLayout {
                visible: body.showsError
                width: parent.width
                PlayerIcon { codePoint: 0xe000; size: 20; color: ScreenTheme.colors.errorText } // error
                Label {
                    textFormat: Text.PlainText
                    objectName: "addUrlError"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: urlState.errorText
                    color: sheet.foreground
                }
            }

            // Preview card.
            Column {
                visible: body.showsTrack
                width: parent.width
                spacing: 10
                RowLayout {
                    width: parent.width
                    spacing: 12
                    Rectangle {
                        implicitWidth: 56
                        implicitHeight: 56
                        radius: 8
                        color: sheet.faint(0.08)
                        clip: true
                        PlayerIcon { anchors.centerIn: parent; visible: art.status !== Image.Ready; codePoint: 0xe405; color: sheet.faint(0.6) }
                        Image { id: art; anchors.fill: parent; fillMode: Image.PreserveAspectCrop; source: urlState.resolvedThumbnail }
                    }
                    Column {
                        Layout.fillWidth: true
                        Label {
                            objectName: "addUrlTrackTitle"
                            width: parent.width
                            text: urlState.resolvedTitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.bold: true
                            color: sheet.foreground
                        }
                        Label {
                            width: parent.width
                            text: urlState.resolvedAuthor
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: sheet.faint(0.6)
                        }
                    }
                }
                RowLayout {
                    width: parent.width
                    Button { Layout.fillWidth: true; flat: true; text: sheet.player("cancel"); onClicked: urlState.clearResolved() }
                    Button {
                        objectName: "addUrlAddAndPlay"
                        Layout.fillWidth: true
                        text: sheet.player("add_and_play")
                        Material.background: sheet.accent
                        Material.foreground: ThemeColorService.textOn(sheet.accent)
                        onClicked: urlState.confirm()
                    }
                }
            }

            // Playlist preview card.
            Column {
                visible: body.showsPlaylist
                width: parent.width
                spacing: 10
                RowLayout {
                    width: parent.width
                    spacing: 12
                    Rectangle {
                        implicitWidth: 56
                        implicitHeight: 56
                        radius: 8
                        color: sheet.faint(0.08)
                        clip: true
                        PlayerIcon { anchors.centerIn: parent; visible: cover.status !== Image.Ready; codePoint: 0xe03d; color: sheet.faint(0.6) }
                        Image { id: cover; anchors.fill: parent; fillMode: Image.PreserveAspectCrop; source: urlState.playlistThumbnail }
                    }
                    Column {
                        Layout.fillWidth: true
                        Label {
                            objectName: "addUrlPlaylistTitle"
                            width: parent.width
                            text: urlState.playlistTitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.bold: true
                            color: sheet.foreground
                        }
                        Label {
                            width: parent.width
                            text: urlState.playlistSubtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: sheet.faint(0.6)
                        }
                    }
                }
                RowLayout {
                    width: parent.width
                    Button { Layout.fillWidth: true; flat: true; enabled: !urlState.busy; text: sheet.player("cancel"); onClicked: urlState.clearPlaylist() }
                    Button {
                        objectName: "addUrlListTracks"
                        Layout.fillWidth: true
                        enabled: !urlState.busy
                        text: urlState.busy ? "" : sheet.chrome("list_tracks")
                        Material.background: sheet.accent
                        Material.foreground: ThemeColorService.textOn(sheet.accent)
                        onClicked: urlState.listPlaylistTracks()
                        BusyIndicator { anchors.centerIn: parent; visible: urlState.busy; running: visible; width: 24; height: 24 }
                    }
                }
            }

            // Track selector card.
            Column {
                visible: body.showsSelector
                width: parent.width
                spacing: 6
                RowLayout {
                    width: parent.width
                    PlayerIcon { codePoint: 0xe6b1; size: 20; color: sheet.accent } // checklist
                    Label { Layout.fillWidth: true; text: sheet.chrome("select_tracks_to_add"); font.bold: true; color: sheet.foreground }
                    Label {
                        objectName: "addUrlSelectedCount"
                        text: Catalog.text("audio_player_chrome", "selected_count", {count: urlState.selectedCount})
                        color: sheet.faint(0.7)
                    }
                }
                Label { text: sheet.chrome("select_tracks_to_add"); font.pixelSize: 12; color: sheet.faint(0.55) }
                RowLayout {
                    Button { flat: true; enabled: !urlState.busy; text: sheet.chrome("select_all"); onClicked: urlState.selectAllPlaylistTracks() }
                    Button { objectName: "addUrlClear"; flat: true; enabled: !urlState.busy; text: sheet.chrome("clear_selection"); onClicked: urlState.clearPlaylistSelection() }
                }
                Repeater {
                    model: urlState.entries
                    RowLayout {
                        id: entry
                        required property var modelData
                        required property int index
                        width: parent ? parent.width : 0
                        spacing: 10
                        CheckBox {
                            objectName: "addUrlEntryCheck" + entry.index
                            enabled: !urlState.busy
                            checked: entry.modelData.selected
                            onToggled: urlState.togglePlaylistTrack(entry.index, checked)
                        }
                        Rectangle {
                            implicitWidth: 42
                            implicitHeight: 42
                            radius: 6
                            color: sheet.faint(0.08)
                            clip: true
                            PlayerIcon { anchors.centerIn: parent; visible: thumb.status !== Image.Ready; codePoint: 0xe405; size: 18; color: sheet.faint(0.6) }
                            Image { id: thumb; anchors.fill: parent; fillMode: Image.PreserveAspectCrop; source: entry.modelData.thumbnail }
                        }
                        Column {
                            Layout.fillWidth: true
                            Label { width: parent.width; text: entry.modelData.title; textFormat: Text.PlainText; elide: Text.ElideRight; color: sheet.foreground }
                            Label { width: parent.width; text: entry.modelData.author; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 12; color: sheet.faint(0.6) }
                        }
                    }
                }
                RowLayout {
                    width: parent.width
                    Button { Layout.fillWidth: true; flat: true; text: sheet.player("cancel"); onClicked: urlState.clearListing() }
                    Button {
                        objectName: "addUrlAddSelected"
                        Layout.fillWidth: true
                        enabled: !urlState.busy && urlState.selectedCount > 0
                        text: sheet.chrome("add_selected")
                        Material.background: sheet.accent
                        Material.foreground: ThemeColorService.textOn(sheet.accent)
                        onClicked: urlState.confirm()
                    }
                }
            }

            // The kind of the link, and Preview; under an error too, so the sheet still says what it
            // takes and Preview tries again.
            Column {
                visible: !body.showsSelector && !body.showsPlaylist && !body.showsTrack
                width: parent.width
                spacing: 10
                RowLayout {
                    width: parent.width
                    PlayerIcon {
                        codePoint: urlState.kind === AddUrlSheetState.DirectAudio ? 0xe405 // music_note
                                 : urlState.kind === AddUrlSheetState.Youtube ? 0xe039 // play_circle
                                 : urlState.kind === AddUrlSheetState.YoutubePlaylist ? 0xe03d // queue_music
                                 : 0xe88e // info
                        size: 20
                        color: urlState.kind === AddUrlSheetState.DirectAudio ? ScreenTheme.colors.successText
                             : urlState.kind === AddUrlSheetState.Unsupported ? sheet.faint(0.5) : sheet.accent
                    }
                    Label {
                        objectName: "addUrlKindText"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: sheet.player(urlState.kind === AddUrlSheetState.DirectAudio ? "url_direct_audio_detected"
                                           : urlState.kind === AddUrlSheetState.Unsupported ? "url_hint_examples" : "url_youtube_detected")
                        color: sheet.faint(0.8)
                    }
                }
                Button {
                    objectName: "addUrlPreview"
                    width: parent.width
                    enabled: urlState.kind !== AddUrlSheetState.Unsupported && !urlState.busy
                    text: urlState.busy ? "" : sheet.player("preview")
                    onClicked: urlState.resolve()
                    BusyIndicator { anchors.centerIn: parent; visible: urlState.busy; running: visible; width: 24; height: 24 }
                }
            }
        }
        Item { width: 1; height: 12 }
    }
}
