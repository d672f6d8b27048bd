pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Library

// "Up next": the playing queue in a bottom sheet, at most 72 % of the window high. A tapped row
// closes the sheet and plays; a dragged row moves in the engine's queue.
ResponsiveBottomSheet {
    id: sheet
    objectName: "queueSheet"
    property color accent: ThemeColorService.accent
    property bool dark: true
    readonly property color foreground: ThemeColorService.colorsFor(sheet.dark).text
    readonly property color muted: ThemeColorService.colorsFor(sheet.dark).textSecondary
    readonly property alias queue: queueModel
    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    constraintMaxHeight: sheet.windowHeight * 0.72

    PlayerQueueModel { id: queueModel }

    Column {
        width: parent.width
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 40
            height: 4
            radius: 2
            color: ThemeColorService.faded(sheet.foreground, 0.3)
        }
        Item { width: 1; height: 14 }
        RowLayout {
            x: 16
            width: parent.width - 32
            height: 52
            spacing: 12
            Rectangle {
                id: queueBadge
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: Qt.tint(sheet.backgroundColor, ThemeColorService.faded(sheet.accent, 0.18))
                PlayerIcon { anchors.centerIn: parent; codePoint: 0xe03d; size: 20; color: ThemeColorService.readableOn(sheet.accent, queueBadge.color) } // queue_music
            }
            Column {
                Layout.fillWidth: true
                Label {
                    text: Catalog.text("audio_player_chrome", "queue_title")
                    font.bold: true
                    font.pixelSize: 17
                    color: sheet.foreground
                }
                Label {
                    objectName: "queueCount"
                    text: queueModel.countText
                    font.pixelSize: 12
                    color: sheet.muted
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: ThemeColorService.faded(sheet.foreground, 0.1) }
        Label {
            objectName: "queueEmpty"
            visible: queueModel.count === 0
            width: parent.width
            height: 120
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: Catalog.text("audio_player_chrome", "queue_empty")
            color: sheet.muted
        }
        PlayerQueueList {
            visible: queueModel.count > 0
            width: parent.width
            height: Math.min(queueModel.count * rowHeight + 16, Math.max(120, sheet.windowHeight * 0.72 - 90))
            queue: queueModel
            accent: sheet.accent
            foreground: sheet.foreground
            muted: sheet.muted
            ground: sheet.backgroundColor
            onRowTapped: function(row) {
                sheet.finish(undefined)
                queueModel.jumpTo(row)
            }
        }
    }
}
