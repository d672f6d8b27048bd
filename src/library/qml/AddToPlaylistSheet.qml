pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui
import Corvane.Library

// Puts one track into any playlist or takes it out again, or creates a playlist that receives it
// at once. Opened for a track path (a file path or a prefixed track id); it never closes itself.
ResponsiveBottomSheet {
    id: sheet
    objectName: "addToPlaylistSheet"
    property string trackPath: ""
    property color accent: ThemeColorService.accent
    property bool dark: true
    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    constraintMaxHeight: sheet.windowHeight * 0.74
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    readonly property alias sheetState: playlistState

    function openFor(path) {
        sheet.trackPath = path
        sheet.open()
    }
    // Closing discards an unfinished name.
    onClosed: {
        playlistState.cancelCreating()
        body.clearName()
    }

    AddToPlaylistSheetState {
        id: playlistState
        trackPath: sheet.trackPath
    }
    PlaylistSheetBody {
        id: body
        width: parent.width
        sheetState: playlistState
        accent: sheet.accent
        dark: sheet.dark
        onRowTapped: row => playlistState.toggleRow(row)
        onNameSubmitted: name => { if (playlistState.create(name)) body.clearName() }
        scroller: sheet.contentItem
    }
}
