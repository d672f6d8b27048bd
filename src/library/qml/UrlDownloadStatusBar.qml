pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// The library page's banner of the offline download queue: a chip per kind of job, a close
// button once nothing runs or waits; it goes by itself 3 s after the last job ended.
Item {
    id: bar
    property color accent: ThemeColorService.accent
    property bool dark: false
    readonly property color foreground: ThemeColorService.colorsFor(bar.dark).text

    function chrome(key, count) { return Catalog.text("audio_player_chrome", key, {count: count}) }

    implicitHeight: status.shown ? card.implicitHeight + 12 : 0
    clip: true
    visible: implicitHeight > 0
    Behavior on implicitHeight { NumberAnimation { duration: 220; easing.type: status.shown ? Easing.OutCubic : Easing.InCubic } }

    UrlDownloadStatusBarState { id: status }

    Rectangle {
        id: card
        objectName: "downloadStatusBanner"
        visible: status.shown
        opacity: status.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 220 } }
        x: 14
        y: 6
        width: bar.width - 28
        implicitHeight: row.implicitHeight + 20
        radius: 14
        color: ThemeColorService.colorsFor(bar.dark).card
        border.color: ThemeColorService.faded(bar.foreground, 0.08)
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            PlayerIcon { codePoint: 0xe2c0; color: bar.accent } // cloud_download
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    text: Catalog.text("audio_player_chrome", "download_status_title")
                    font.bold: true
                    color: bar.foreground
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: [
                            { n: status.active, key: "downloads_active_count", icon: 0xf090, colour: bar.accent, pulse: true, name: "activeChip" },
                            { n: status.queued, key: "downloads_pending_count", icon: 0xe8b5, colour: ThemeColorService.faded(bar.foreground, 0.6), pulse: false, name: "pendingChip" },
                            { n: status.completed, key: "downloads_complete_count", icon: 0xe86c, colour: ScreenTheme.colors.successText, pulse: false, name: "doneChip" },
                            { n: status.failed, key: "downloads_failed_count", icon: 0xe000, colour: ScreenTheme.colors.errorText, pulse: false, name: "failedChip" }
                        ]
                        Rectangle {
                            id: chip
                            required property var modelData
                            objectName: chip.modelData.name
                            visible: chip.modelData.n > 0
                            width: chipRow.implicitWidth + 14
                            height: 24
                            radius: 12
                            color: ThemeColorService.faded(chip.modelData.colour, 0.1)
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 4
                                PlayerIcon {
                                    codePoint: chip.modelData.icon
                                    size: 14
                                    color: chip.modelData.colour
                                    SequentialAnimation on opacity {
                                        running: chip.modelData.pulse && chip.visible
                                        loops: Animation.Infinite
                                        NumberAnimation { from: 0.55; to: 1; duration: 550 }
                                        NumberAnimation { from: 1; to: 0.55; duration: 550 }
                                    }
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    objectName: "chipText"
                                    text: bar.chrome(chip.modelData.key, chip.modelData.n)
                                    font.pixelSize: 12
                                    color: chip.modelData.colour
                                }
                            }
                        }
                    }
                }
            }
            CtrlBtn {
                objectName: "dismissDownloads"
                visible: status.canDismiss
                codePoint: 0xe5cd // close
                size: 20
                color: bar.foreground
                toolTip: Catalog.text("audio_player_chrome", "dismiss")
                onTapped: status.dismiss()
            }
        }
    }
}
