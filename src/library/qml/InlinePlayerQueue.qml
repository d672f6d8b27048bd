pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// The wide player's queue beside the controls: the engine's queue with the playing entry marked;
// a tap plays the entry, a dragged handle moves it.
Item {
    id: panel
    objectName: "inlinePlayerQueue"
    property color accent: ThemeColorService.accent
    property bool dark: true
    readonly property color foreground: ThemeColorService.colorsFor(panel.dark).text
    readonly property color muted: ThemeColorService.colorsFor(panel.dark).textSecondary
    readonly property alias queue: queueModel

    PlayerQueueModel { id: queueModel }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 18
        anchors.bottomMargin: 18
        radius: 20
        color: ThemeColorService.faded(panel.foreground, 0.04)

        RowLayout {
            id: header
            x: 16
            y: 14
            width: parent.width - 32
            height: 56
            spacing: 12
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                color: ThemeColorService.faded(panel.accent, 0.18)
                PlayerIcon { anchors.centerIn: parent; codePoint: 0xe03d; size: 22; color: panel.accent } // queue_music
            }
            Column {
                Layout.fillWidth: true
                Label {
                    text: Catalog.text("audio_player_chrome", "queue_title")
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                    color: panel.foreground
                }
                Label {
                    objectName: "inlineQueueCount"
                    text: queueModel.countText
                    font.pixelSize: 12
                    color: panel.muted
                }
            }
        }
        Label {
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            visible: queueModel.count === 0
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: Catalog.text("audio_player_chrome", "queue_empty")
            color: panel.muted
        }
        PlayerQueueList {
            anchors.top: header.bottom
            anchors.topMargin: 6
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            x: 6
            width: parent.width - 12
            visible: queueModel.count > 0
            inline: true
            muted: panel.muted
            ground: Qt.tint(ThemeColorService.colorsFor(panel.dark).background, ThemeColorService.faded(panel.foreground, 0.04))
            queue: queueModel
            accent: panel.accent
            foreground: panel.foreground
            onRowTapped: row => queueModel.jumpTo(row)
        }
    }
}
