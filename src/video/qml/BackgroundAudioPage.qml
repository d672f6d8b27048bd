pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui
import Corvane.Video

// The viewer's page for an audio file while the audio engine plays the background queue: the
// file's name, its place in the queue, a timeline and previous, play or pause, next.
Item {
    id: page
    objectName: "backgroundAudioPage"
    required property MediaPreviewScreenState viewer
    property string path: ""
    property color accent: ScreenTheme.colors.onVideo
    readonly property int queueIndex: page.viewer.background.queueIndex
    readonly property int queueLength: page.viewer.background.queueLength

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 48
        anchors.bottomMargin: 32
        spacing: 0
        Item { Layout.fillHeight: true }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 168
            implicitHeight: 168
            radius: 40
            color: ThemeColorService.faded(page.accent, 0.14)
            border.color: ThemeColorService.faded(page.accent, 0.28)
            VideoIcon { anchors.centerIn: parent; codePoint: 0xe01d; size: 72; color: page.accent } // equalizer
        }
        Label {
            objectName: "backgroundAudioTitle"
            Layout.topMargin: 32
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: page.viewer.background.fileTitle(page.path)
            textFormat: Text.PlainText
            color: ScreenTheme.colors.onVideo
            font.pixelSize: 21
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Label {
            objectName: "backgroundAudioPlace"
            Layout.topMargin: 8
            Layout.alignment: Qt.AlignHCenter
            text: (page.queueIndex + 1) + " / " + page.queueLength
            font.pixelSize: 13
            color: ScreenTheme.colors.onVideoQuiet
        }
        ParkedTimeline {
            Layout.topMargin: 28
            Layout.fillWidth: true
            positionMs: page.viewer.background.positionMs
            durationMs: page.viewer.background.durationMs
            accent: page.accent
            formatTime: ms => page.viewer.controls.fmtDur(ms)
            onDragged: ms => page.viewer.background.seek(ms)
            onReleased: ms => page.viewer.seekTo(ms)
        }
        RowLayout {
            Layout.topMargin: 18
            Layout.alignment: Qt.AlignHCenter
            spacing: 20
            ToolButton {
                objectName: "backgroundPrevious"
                enabled: page.queueIndex >= 1
                contentItem: VideoIcon { codePoint: 0xe045; size: 34; opacity: parent.enabled ? 1 : 0.4 } // skip_previous
                onClicked: page.viewer.background.skip(-1)
            }
            // The main step, round: the kit's accent button, its symbol in the ink that reads on it.
            AccentButton {
                id: playPause
                objectName: "backgroundPlayPause"
                implicitWidth: 72
                implicitHeight: 72
                topInset: 0
                bottomInset: 0
                leftInset: 0
                rightInset: 0
                padding: 18
                background: Rectangle { radius: width / 2; color: playPause.fill }
                contentItem: VideoIcon {
                    codePoint: page.viewer.background.playing ? 0xe034 : 0xe037 // pause, play_arrow
                    size: 36
                    color: playPause.ink
                }
                onClicked: page.viewer.togglePlay()
            }
            ToolButton {
                objectName: "backgroundNext"
                enabled: page.queueIndex < page.queueLength - 1
                contentItem: VideoIcon { codePoint: 0xe044; size: 34; opacity: parent.enabled ? 1 : 0.4 } // skip_next
                onClicked: page.viewer.background.skip(1)
            }
        }
        Item { Layout.fillHeight: true }
    }
}
