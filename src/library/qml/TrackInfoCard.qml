pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui

// The track's facts under the lyrics: the title, the artist and the album when known, and the
// lyrics' source when one is named.
Rectangle {
    id: card
    objectName: "trackInfoCard"
    property string title: ""
    property string artist: ""
    property string album: ""
    property string providerLabel: ""
    property bool dark: true
    readonly property color foreground: ThemeColorService.colorsFor(card.dark).text
    readonly property color secondary: ThemeColorService.faded(card.foreground, 0.62)

    radius: 12
    color: ThemeColorService.colorsFor(card.dark).pressedOverlay
    border.width: 1
    border.color: ThemeColorService.colorsFor(card.dark).pressedOverlay
    implicitHeight: facts.implicitHeight + 28

    ColumnLayout {
        id: facts
        x: 14
        y: 14
        width: card.width - 28
        spacing: 6
        Label {
            objectName: "trackInfoTitle"
            Layout.fillWidth: true
            text: card.title
            textFormat: Text.PlainText
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: card.foreground
        }
        RowLayout {
            visible: card.artist.trim().length > 0
            spacing: 6
            PlayerIcon { codePoint: 0xe7fd; size: 16; color: card.secondary } // person
            Label {
                objectName: "trackInfoArtist"
                Layout.fillWidth: true
                text: card.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: card.secondary
            }
        }
        RowLayout {
            visible: card.album.trim().length > 0
            spacing: 6
            PlayerIcon { codePoint: 0xe019; size: 16; color: card.secondary } // album
            Label {
                Layout.fillWidth: true
                text: card.album
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: card.secondary
            }
        }
        Label {
            objectName: "trackInfoProvider"
            visible: card.providerLabel.length > 0
            text: card.providerLabel
            // Small type: in the theme's text colour, as its thin strokes draw it lighter.
            font.pixelSize: 11
            color: card.foreground
        }
    }
}
