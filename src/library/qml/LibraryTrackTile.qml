pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Library

// One row of a library list: a local file or an online library track, with its playing marker,
// optional favourite heart and its menu. The list that places it supplies the texts and actions.
ItemDelegate {
    id: tile
    property string title: ""
    property string subtitle: ""
    property bool online: false
    property bool youtube: false
    property bool current: false
    property bool playbackActive: false
    property bool showFavourite: false
    property bool favourite: false
    property bool showDownloadedBadge: false
    property bool canDelete: false
    property bool hasMenu: true
    // An online track's id: its offline download shows on the artwork.
    property string trackId: ""
    // What the artwork shows: a local file's cover (or the catalogue's), or for an online track
    // (its stored form) the catalogue's art, else its site's icon.
    property string artFile: ""
    property var artTrack: ({})
    readonly property alias artwork: art
    property color accent: ThemeColorService.accent
    property color foreground: ScreenTheme.colors.text
    signal playNext()
    signal addToQueue()
    signal deleteRequested()
    signal favouriteToggled()

    width: ListView.view ? ListView.view.width : implicitWidth
    // A stop of the keyboard's Tab order (a delegate is none by default).
    focusPolicy: Qt.StrongFocus
    Accessible.name: tile.title
    TrackArtworkState {
        id: art
        file: tile.artFile
        track: tile.artTrack
    }
    background: Rectangle {
        color: tile.current && !tile.online ? ThemeColorService.faded(tile.accent, 0.08) : "transparent"
        Rectangle {
            visible: tile.current && !tile.online
            width: 3
            height: parent.height
            color: tile.accent
        }
    }
    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: 10
            color: ThemeColorService.faded(tile.accent, tile.online ? 0.08 : 0.15)
            clip: true
            PlayerIcon {
                anchors.centerIn: parent
                visible: artImage.status !== Image.Ready && siteIcon.status !== Image.Ready
                codePoint: !tile.online ? 0xe405 : tile.youtube ? 0xe039 : 0xe157 // music_note, play_circle_outline, link
                color: tile.accent
            }
            Image {
                id: siteIcon
                objectName: "tileSiteIcon"
                anchors.centerIn: parent
                width: 22
                height: 22
                visible: artImage.status !== Image.Ready && status === Image.Ready
                source: art.siteIconSource
                fillMode: Image.PreserveAspectFit
            }
            Image {
                id: artImage
                objectName: "tileArtwork"
                anchors.fill: parent
                visible: status === Image.Ready
                source: art.artSource
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize.width: 96
            }
            TrackDownloadProgress {
                objectName: "tileDownloadRing"
                anchors.centerIn: parent
                trackId: tile.online ? tile.trackId : ""
                color: tile.accent
                strokeWidth: 2.4
                backdrop: true
                percent: true
            }
            Rectangle {
                visible: tile.showDownloadedBadge
                objectName: "downloadedBadge"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 16
                height: 16
                radius: 8
                color: ScreenTheme.colors.successText
                PlayerIcon { anchors.centerIn: parent; codePoint: 0xe5ca; size: 12; color: ThemeColorService.textOn(tile.accent) }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "tileTitle"
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.bold: tile.current
                color: tile.current ? tile.accent : tile.foreground
            }
            RowLayout {
                spacing: 4
                PlayerIcon {
                    codePoint: tile.online ? 0xe2bd : 0xe86c // cloud, check_circle
                    size: 13
                    color: tile.online ? ThemeColorService.faded(tile.foreground, 0.5) : ScreenTheme.colors.successText
                }
                Label {
                    objectName: "tileSubtitle"
                    Layout.fillWidth: true
                    visible: tile.subtitle.length > 0
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: ThemeColorService.faded(tile.foreground, 0.55)
                }
            }
        }
        PlayerIcon {
            objectName: "playingMarker"
            visible: tile.current
            codePoint: tile.playbackActive ? 0xe405 : 0xe1a2 // music_note, pause_circle
            color: tile.accent
        }
        CtrlBtn {
            objectName: "favouriteHeart"
            visible: tile.showFavourite
            codePoint: tile.favourite ? 0xe87d : 0xe87e
            size: 20
            color: tile.favourite ? tile.accent : ThemeColorService.faded(tile.foreground, 0.45)
            onTapped: tile.favouriteToggled()
        }
        CtrlBtn {
            objectName: "tileMenuButton"
            visible: tile.hasMenu
            codePoint: 0xe5d4 // more_vert
            size: 20
            color: tile.foreground
            onTapped: tileMenu.open()
            FittedMenu {
                id: tileMenu
                MenuItem {
                    text: Catalog.text("audio_player_chrome", "play_next")
                    onTriggered: tile.playNext()
                }
                MenuItem {
                    text: Catalog.text("audio_player_chrome", "add_to_queue")
                    onTriggered: tile.addToQueue()
                }
                MenuItem {
                    visible: tile.canDelete
                    height: visible ? implicitHeight : 0
                    text: Catalog.text("audio_player", "delete")
                    onTriggered: tile.deleteRequested()
                }
            }
        }
    }
}
