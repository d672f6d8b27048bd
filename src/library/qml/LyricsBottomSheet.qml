// Not bound: Qt 6.4 refuses to let a Loader make a bound component ("outside its creation
// context"), and the side panels and the lyrics views are made that way.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Library

// The lyrics of the track that played when the sheet opened, under a header, with the track card
// at the end. It opens at 66 % of the height and its handle drags it between 38 % and 94 %.
ResponsiveBottomSheet {
    id: sheet
    objectName: "lyricsSheet"
    property color accent: ThemeColorService.accent
    property bool dark: true
    // The engine's position, for the synced lines.
    property real positionMs: 0
    property string title: ""
    property string artist: ""
    property real durationMs: 0
    signal seekRequested(real positionMs)
    readonly property color foreground: ThemeColorService.colorsFor(sheet.dark).text
    readonly property color muted: ThemeColorService.colorsFor(sheet.dark).textSecondary
    property real fraction: 0.66
    readonly property LyricsLookupState lookup: session.item ? session.item.lookup : null

    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    constraintMaxHeight: sheet.windowHeight * 0.94

    function openFor(title, artist, durationMs) {
        sheet.title = title
        sheet.artist = artist
        sheet.durationMs = durationMs
        sheet.fraction = 0.66
        sheet.open()
    }
    function chrome(key) { return Catalog.text("audio_player_chrome", key) }

    Item {
        width: parent.width
        height: sheet.windowHeight * sheet.fraction

        // The handle, and the band around it, resize the sheet.
        Item {
            id: grip
            width: parent.width
            height: 24
            Rectangle {
                anchors.centerIn: parent
                width: 42
                height: 4
                radius: 2
                color: ThemeColorService.faded(sheet.foreground, 0.3)
            }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real startFraction: 0.66
                onActiveChanged: if (active) startFraction = sheet.fraction
                onTranslationChanged: {
                    const wanted = startFraction - translation.y / Math.max(1, sheet.windowHeight)
                    sheet.fraction = Math.max(0.38, Math.min(0.94, wanted))
                }
            }
        }
        RowLayout {
            id: header
            anchors.top: grip.bottom
            x: 22
            width: parent.width - 34
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: sheet.chrome("lyrics_title")
                    font.pixelSize: 24
                    font.weight: Font.ExtraBold
                    color: sheet.foreground
                }
                Label {
                    objectName: "lyricsHeaderLine"
                    Layout.fillWidth: true
                    text: sheet.lookup ? sheet.lookup.headerLine : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    color: sheet.muted
                }
            }
            CtrlBtn {
                objectName: "lyricsRefresh"
                codePoint: 0xe5d5 // refresh
                color: sheet.foreground
                toolTip: sheet.chrome("retry")
                onTapped: if (sheet.lookup) sheet.lookup.retry()
            }
            CtrlBtn {
                objectName: "lyricsClose"
                codePoint: 0xe5cd // close
                color: sheet.foreground
                toolTip: sheet.chrome("close")
                onTapped: sheet.finish(undefined)
            }
        }

        // One lookup per opening, for the title and artist it was opened with.
        Loader {
            id: session
            anchors.top: header.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            active: sheet.visible
            sourceComponent: LyricsResultArea {
                lookup: LyricsLookupState {
                    title: sheet.title
                    artist: sheet.artist
                    durationMs: sheet.durationMs
                }
                positionMs: sheet.positionMs
                accent: sheet.accent
                textColor: sheet.foreground
                mutedColor: sheet.muted
                dark: sheet.dark
                withCard: true
                onSeekRequested: ms => sheet.seekRequested(ms)
            }
        }
    }
}
