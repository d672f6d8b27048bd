pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// The wide player's lyrics beside the controls: the same lookup and views as the sheet, without
// the card or a close button, following the player from track to track.
Item {
    id: panel
    objectName: "inlinePlayerLyrics"
    property string title: ""
    property string artist: ""
    property real durationMs: 0
    property real positionMs: 0
    property color accent: ThemeColorService.accent
    property bool dark: true
    signal seekRequested(real positionMs)
    readonly property color foreground: ThemeColorService.colorsFor(panel.dark).text
    readonly property color muted: ThemeColorService.colorsFor(panel.dark).textSecondary
    readonly property alias lookup: lookup

    function chrome(key) { return Catalog.text("audio_player_chrome", key) }

    LyricsLookupState {
        id: lookup
        title: panel.title
        artist: panel.artist
        durationMs: panel.durationMs
        followsTrack: true
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 18
        anchors.bottomMargin: 18
        radius: 20
        // Laid whole on the page's ground, so that the player's glow behind does not tint its texts.
        color: Qt.tint(ThemeColorService.colorsFor(panel.dark).background, ThemeColorService.faded(panel.foreground, 0.04))

        RowLayout {
            id: header
            x: 18
            y: 14
            width: parent.width - 26
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: panel.chrome("lyrics_title")
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                    color: panel.foreground
                }
                Label {
                    objectName: "inlineLyricsHeaderLine"
                    Layout.fillWidth: true
                    // An artist and title in Latin letters still start under the heading.
                    horizontalAlignment: Text.AlignLeft
                    text: lookup.headerLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: panel.muted
                }
            }
            CtrlBtn {
                codePoint: 0xe5d5 // refresh
                size: 20
                color: panel.foreground
                toolTip: panel.chrome("retry")
                onTapped: lookup.retry()
            }
        }
        LyricsResultArea {
            anchors.top: header.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            lookup: lookup
            positionMs: panel.positionMs
            accent: panel.accent
            textColor: panel.foreground
            mutedColor: panel.muted
            dark: panel.dark
            onSeekRequested: ms => panel.seekRequested(ms)
        }
    }
}
