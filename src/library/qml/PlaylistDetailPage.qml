pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Library

// One playlist: its local files that exist, then its online tracks; tapping plays from there.
Page {
    id: page
    objectName: "playlistDetailPage"
    property string playlistId: ""
    property var knownFiles: []
    readonly property alias detailState: detail
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property color foreground: ThemeColorService.colorsFor(page.dark).text
    readonly property color accent: ThemeColorService.accent

    PlaylistDetailPageState {
        id: detail
        playlistId: page.playlistId
        knownFiles: page.knownFiles
    }

    background: Rectangle { color: ThemeColorService.colorsFor(page.dark).background }

    footer: MiniPlayer {
        objectName: "playlistMiniPlayer"
        hasBarBelow: false
        dark: page.dark
    }

    header: ToolBar {
        background: Item {}
        RowLayout {
            anchors.fill: parent
            CtrlBtn {
                codePoint: 0xe5c4
                color: page.foreground
                onTapped: if (page.StackView.view) page.StackView.view.pop()
            }
            Label {
                objectName: "playlistTitle"
                Layout.fillWidth: true
                text: detail.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.bold: true
                font.pixelSize: 20
                color: page.foreground
            }
        }
    }

    EmptyState {
        objectName: "playlistEmpty"
        visible: detail.localFiles.length === 0 && detail.onlineTracks.length === 0
        anchors.centerIn: parent
        width: parent.width - 48
        codePoint: 0xe03d
        title: Catalog.text("audio_player", "no_playlists")
        message: Catalog.text("audio_player", "no_playlists_hint")
        accent: page.accent
        foreground: page.foreground
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        clip: true
        Column {
            id: column
            width: parent.width
            Repeater {
                model: detail.localFiles
                LibraryTrackTile {
                    id: localTile
                    required property string modelData
                    required property int index
                    width: column.width
                    artFile: localTile.modelData
                    title: localTile.artwork.metadataRead ? localTile.artwork.title : detail.fallbackTitle(localTile.modelData)
                    subtitle: localTile.artwork.artist
                    showFavourite: true
                    favourite: detail.isFavouritePath(localTile.modelData, detail.revision)
                    canDelete: false
                    onFavouriteToggled: detail.toggleFavouritePath(localTile.modelData)
                    showDownloadedBadge: detail.fromLinks
                    accent: page.accent
                    foreground: page.foreground
                    onClicked: detail.openLocal(localTile.index)
                    onPlayNext: detail.playNextLocal(localTile.index)
                    onAddToQueue: detail.addLocalToQueue(localTile.index)
                }
            }
            Repeater {
                model: detail.onlineTracks
                LibraryTrackTile {
                    id: onlineTile
                    required property var modelData
                    required property int index
                    width: column.width
                    title: onlineTile.modelData.title
                    subtitle: onlineTile.modelData.subtitle
                    artTrack: onlineTile.modelData.track
                    online: true
                    youtube: onlineTile.modelData.youtube
                    trackId: onlineTile.modelData.id
                    accent: page.accent
                    foreground: page.foreground
                    onClicked: detail.openOnline(onlineTile.index)
                    onPlayNext: detail.playNextOnline(onlineTile.index)
                    onAddToQueue: detail.addOnlineToQueue(onlineTile.index)
                }
            }
        }
    }
}
