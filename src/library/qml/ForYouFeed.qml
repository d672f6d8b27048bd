pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// The "Made for you" shelf: a card per recommended song, its picture loaded from the web. A tap
// hands the item's index to whoever placed the shelf.
Column {
    id: shelf
    objectName: "forYouFeed"
    // Rows {title, artist, artworkUrl, searchSeed}.
    property var items: []
    property bool dark: true
    property real shelfHeight: 188
    readonly property color foreground: ThemeColorService.colorsFor(shelf.dark).text
    readonly property color secondary: ThemeColorService.faded(shelf.foreground, 0.6)
    signal itemTapped(int index)

    spacing: 4
    Label {
        leftPadding: 16
        text: Catalog.text("audio_player", "made_for_you")
        font.bold: true
        color: shelf.foreground
    }
    Label {
        leftPadding: 16
        text: Catalog.text("audio_player", "made_for_you_subtitle")
        font.pixelSize: 12
        color: shelf.secondary
    }
    ListView {
        objectName: "forYouShelf"
        width: shelf.width
        height: shelf.shelfHeight
        orientation: ListView.Horizontal
        spacing: 10
        leftMargin: 16
        rightMargin: 16
        clip: true
        model: shelf.items
        delegate: Item {
            id: card
            required property var modelData
            required property int index
            objectName: "forYouCard"
            width: 142
            height: ListView.view.height
            Column {
                spacing: 6
                Rectangle {
                    width: 142
                    height: 110
                    radius: 12
                    clip: true
                    color: ThemeColorService.colorsFor(shelf.dark).chip
                    PlayerIcon {
                        anchors.centerIn: parent
                        visible: art.status !== Image.Ready
                        codePoint: 0xe405 // music_note
                        size: 36
                        color: shelf.secondary
                    }
                    Image {
                        id: art
                        objectName: "forYouArtwork"
                        anchors.fill: parent
                        source: card.modelData.artworkUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize.width: 284
                        visible: status === Image.Ready
                    }
                }
                Label {
                    objectName: "forYouTitle"
                    width: 142
                    text: card.modelData.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    lineHeight: 1.25
                    color: shelf.foreground
                }
                Label {
                    objectName: "forYouArtist"
                    width: 142
                    topPadding: 2
                    text: card.modelData.artist
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: shelf.secondary
                }
            }
            // A mouse area, not a pointer handler: a shelf on a page under a modal sheet must not
            // take the sheet's taps.
            MouseArea {
                anchors.fill: parent
                onClicked: shelf.itemTapped(card.index)
            }
            KeyStop { name: card.modelData.title; onActivated: shelf.itemTapped(card.index) }
        }
    }
}
