pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Library

// The sleep-timer choices on a dark sheet of their own: off, 5 to 60 minutes, end of track; the
// marks show the timer as it stood when the sheet opened. Every choice closes the sheet.
ResponsiveBottomSheet {
    id: sheet
    objectName: "sleepTimerSheet"
    property color accent: ThemeColorService.accent
    backgroundColor: ScreenTheme.colors.videoSheet

    SleepTimerSheetState { id: timer }
    // The marks are read on every opening.
    onAboutToShow: timer.refresh()

    Column {
        width: parent.width
        Item { width: 1; height: 8 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: ScreenTheme.colors.videoTrack
        }
        Item { width: 1; height: 12 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            PlayerIcon { codePoint: 0xef44; size: 20; color: ScreenTheme.colors.onVideo } // bedtime
            Label {
                text: Catalog.text("audio_player_chrome", "sleep_timer")
                font.bold: true
                font.pixelSize: 17
                color: ScreenTheme.colors.onVideo
            }
        }
        Item { width: 1; height: 8 }
        Repeater {
            model: timer.rows
            ItemDelegate {
                id: option
                focusPolicy: Qt.StrongFocus
                required property var modelData
                required property int index
                objectName: "sleepOption" + option.index
                width: parent ? parent.width : 0
                height: 52
                onClicked: {
                    timer.choose(option.index)
                    sheet.finish(undefined)
                }
                contentItem: RowLayout {
                    spacing: 14
                    PlayerIcon {
                        codePoint: option.modelData.icon
                        size: 22
                        color: option.modelData.selected ? sheet.accent : ScreenTheme.colors.onVideoQuiet
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: option.modelData.label
                        font.weight: option.modelData.selected ? Font.Bold : Font.Medium
                        color: option.modelData.selected ? sheet.accent : ScreenTheme.colors.onVideo
                    }
                    PlayerIcon {
                        objectName: "sleepOptionCheck"
                        visible: option.modelData.selected
                        codePoint: 0xe5ca // check
                        size: 20
                        color: sheet.accent
                    }
                }
            }
        }
        Item { width: 1; height: 12 }
    }
}
