pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// The body the two playlist sheets share: handle, header, the "New Playlist" entry or the name
// field with its two buttons, the hint without playlists, and a row per playlist with its count
// and a check mark when it holds the sheet's track. The sheet decides what a tap and a name do.
Column {
    id: body
    // The sheet's state: rows, hasPlaylists, creating, startCreating(), cancelCreating().
    required property QtObject sheetState
    property color accent: ThemeColorService.accent
    property bool dark: true
    // The search picker gives each row a playlist glyph.
    property bool rowGlyphs: false
    readonly property color foreground: ThemeColorService.colorsFor(body.dark).text
    readonly property bool creating: body.sheetState.creating
    signal rowTapped(int row)
    // A name to create a playlist from; the sheet answers with clearName() once it is done.
    signal nameSubmitted(string name)
    // The sheet's scrolling content, which brings the create row into view when it appears.
    property Flickable scroller: null

    function text(key) { return Catalog.text("audio_player", key) }
    function faint(opacity) { return ThemeColorService.faded(body.foreground, opacity) }
    function clearName() { nameField.text = "" }
    function revealCreateRow() {
        const flick = body.scroller
        if (!flick || !body.visible || !body.creating)
            return
        const top = createRow.mapToItem(flick.contentItem, 0, 0).y
        reveal.to = Math.max(0, Math.min(top - flick.height * 0.08, flick.contentHeight - flick.height))
        reveal.restart()
    }

    NumberAnimation {
        id: reveal
        target: body.scroller
        property: "contentY"
        duration: 220
        easing.type: Easing.OutCubic
    }

    Item { width: 1; height: 8 }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 40
        height: 4
        radius: 2
        color: body.faint(0.3)
    }
    Item { width: 1; height: 10 }
    RowLayout {
        x: 20
        width: parent.width - 40
        height: 44
        spacing: 10
        PlayerIcon { codePoint: 0xe05f; size: 22; color: body.accent } // playlist_play
        Label {
            Layout.fillWidth: true
            text: body.text("add_to_playlist")
            font.bold: true
            font.pixelSize: 17
            color: body.foreground
        }
    }
    Rectangle { width: parent.width; height: 1; color: body.faint(0.1) }
    Item { width: 1; height: 6 }

    ItemDelegate {
        focusPolicy: Qt.StrongFocus
        objectName: "newPlaylistEntry"
        visible: !body.creating
        width: body.width
        height: visible ? 60 : 0
        onClicked: {
            body.sheetState.startCreating()
            nameField.forceActiveFocus()
            // After the next frame, once the row is laid out.
            Qt.callLater(body.revealCreateRow)
        }
        contentItem: RowLayout {
            spacing: 14
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 10
                color: body.accent
                PlayerIcon { anchors.centerIn: parent; codePoint: 0xe145; size: 22; color: ThemeColorService.textOn(body.accent) } // add
            }
            Label {
                Layout.fillWidth: true
                text: body.text("new_playlist")
                font.bold: true
                color: body.foreground
            }
        }
    }
    Column {
        id: createRow
        objectName: "createPlaylistRow"
        visible: body.creating
        x: 16
        width: body.width - 32
        spacing: 10
        ThemeTextField {
            id: nameField
            objectName: "playlistNameField"
            width: parent.width
            placeholderText: body.text("playlist_name_hint")
            EnterKey.type: Qt.EnterKeyDone
            color: body.foreground
            onAccepted: body.nameSubmitted(nameField.text)
        }
        RowLayout {
            width: parent.width
            spacing: 12
            Button {
                objectName: "cancelCreate"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                flat: true
                text: body.text("cancel")
                onClicked: {
                    body.sheetState.cancelCreating()
                    body.clearName()
                }
            }
            Button {
                objectName: "confirmCreate"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: body.text("create")
                Material.background: body.accent
                Material.foreground: ThemeColorService.textOn(body.accent)
                onClicked: body.nameSubmitted(nameField.text)
            }
        }
        Item { width: 1; height: 4 }
    }
    Label {
        objectName: "noPlaylistsHint"
        visible: !body.sheetState.hasPlaylists && !body.creating
        x: 20
        width: body.width - 40
        height: visible ? 40 : 0
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        text: body.text("no_playlists_hint")
        color: body.faint(0.6)
    }
    Repeater {
        model: body.sheetState.rows
        ItemDelegate {
            id: row
            focusPolicy: Qt.StrongFocus
            required property var modelData
            required property int index
            objectName: "playlistRow" + row.index
            width: body.width
            height: 60
            onClicked: body.rowTapped(row.index)
            contentItem: RowLayout {
                spacing: 14
                PlayerIcon {
                    visible: body.rowGlyphs
                    codePoint: 0xe05f // playlist_play
                    size: 22
                    color: body.faint(0.7)
                }
                Column {
                    Layout.fillWidth: true
                    Label {
                        objectName: "playlistRowName"
                        width: parent.width
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.weight: Font.DemiBold
                        color: body.foreground
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "playlistRowCount"
                        text: row.modelData.countText
                        font.pixelSize: 12
                        color: body.faint(0.6)
                    }
                }
                PlayerIcon {
                    objectName: "playlistRowMark"
                    // check_circle, or radio_button_unchecked
                    readonly property bool checked: row.modelData.contains
                    visible: checked || !body.rowGlyphs
                    codePoint: checked ? 0xe86c : 0xe836
                    size: 22
                    color: checked ? body.accent : body.faint(0.4)
                }
            }
        }
    }
    Item { width: 1; height: 16 }
}
