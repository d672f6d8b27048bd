pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui
import Corvane.Library

// Puts one online search hit into a playlist, or into a new one, and closes once it is in.
ResponsiveBottomSheet {
    id: sheet
    objectName: "searchTrackPlaylistSheet"
    property color accent: ThemeColorService.accent
    property bool dark: true
    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    constraintMaxHeight: sheet.windowHeight * 0.72
    readonly property alias sheetState: playlistState

    // The hit in its stored form.
    function openFor(track) {
        playlistState.track = track
        sheet.open()
    }
    onClosed: {
        playlistState.cancelCreating()
        body.clearName()
    }

    SearchTrackPlaylistSheetState {
        id: playlistState
        onAdded: sheet.finish(undefined)
    }
    PlaylistSheetBody {
        id: body
        width: parent.width
        sheetState: playlistState
        accent: sheet.accent
        dark: sheet.dark
        rowGlyphs: true
        onRowTapped: row => playlistState.addTo(row)
        onNameSubmitted: name => { if (playlistState.createAndAdd(name)) body.clearName() }
        scroller: sheet.contentItem
    }
}
