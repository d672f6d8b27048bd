pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Library

// One music hit: its thumbnail with the hit's download ring, title, author and length, a play
// button and the options menu. The list that shows it decides what each choice does.
ItemDelegate {
    id: row
    focusPolicy: Qt.StrongFocus
    // {title, artist, subtitle, thumbnail, trackId, durationMs}
    required property var result
    property color accent: ThemeColorService.accent
    property bool dark: true
    readonly property color foreground: ThemeColorService.colorsFor(row.dark).text
    readonly property color muted: ThemeColorService.colorsFor(row.dark).textSecondary
    signal play()
    signal addToPlaylistChosen()
    signal addOfflineChosen()

    function chrome(key) { return Catalog.text("audio_player_chrome", key) }

    height: 68
    onClicked: row.play()
    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            implicitWidth: 48
            implicitHeight: 48
            radius: 8
            clip: true
            color: ThemeColorService.faded(row.accent, 0.15)
            PlayerIcon {
                objectName: "hitThumbnailPlaceholder"
                anchors.centerIn: parent
                visible: thumb.status !== Image.Ready
                codePoint: 0xe405 // music_note
                color: row.accent
            }
            Image {
                id: thumb
                objectName: "hitThumbnail"
                anchors.fill: parent
                source: row.result.thumbnail
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize.width: 96
                visible: status === Image.Ready
            }
            TrackDownloadProgress {
                objectName: "hitDownloadRing"
                anchors.centerIn: parent
                trackId: row.result.trackId
                color: row.accent
                backdrop: true
                percent: true
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "hitTitle"
                width: parent.width
                text: row.result.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.weight: Font.DemiBold
                color: row.foreground
            }
            Label {
                objectName: "hitSubtitle"
                width: parent.width
                text: row.result.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: row.muted
            }
        }
        RoundButton {
            objectName: "hitPlay"
            implicitWidth: 40
            implicitHeight: 40
            flat: true
            ToolTip.visible: hovered
            ToolTip.text: row.chrome("play_online")
            onClicked: row.play()
            background: Rectangle { radius: 20; color: ThemeColorService.faded(row.accent, 0.15) }
            contentItem: PlayerIcon { codePoint: 0xe037; size: 22; color: row.accent } // play_arrow
        }
        ToolButton {
            objectName: "hitMenu"
            implicitWidth: 40
            ToolTip.visible: hovered
            ToolTip.text: row.chrome("search_result_options")
            onClicked: hitMenu.open()
            contentItem: PlayerIcon { codePoint: 0xe5d4; size: 22; color: row.muted } // more_vert
            FittedMenu {
                id: hitMenu
                MenuItem {
                    id: toPlaylist
                    objectName: "hitAddToPlaylist"
                    text: Catalog.text("audio_player", "add_to_playlist")
                    onTriggered: row.addToPlaylistChosen()
                    contentItem: Row {
                        spacing: 12
                        PlayerIcon { codePoint: 0xe03b; size: 20; color: row.muted } // playlist_add
                        Label { text: toPlaylist.text; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                MenuItem {
                    id: offline
                    objectName: "hitAddOffline"
                    text: row.chrome("add_offline")
                    onTriggered: row.addOfflineChosen()
                    contentItem: Row {
                        spacing: 12
                        PlayerIcon { codePoint: 0xf090; size: 20; color: row.muted } // download
                        Label { text: offline.text; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
    }
}
