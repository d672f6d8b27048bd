pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Video
import Corvane.Ui

// One video page of the viewer: a spinner while its player opens, the error view with Retry, or
// the picture with its subtitle and control bar inside the gesture layer.
Item {
    id: page
    required property MediaPreviewScreenState viewer
    property int pageIndex: 0
    property string path: ""
    property string status: "none"
    property VideoPlayer player
    property color accent: ScreenTheme.colors.onVideo
    readonly property bool current: page.viewer.pages.currentIndex === page.pageIndex

    function t(key) { return Catalog.text("media_player", key) }

    ColumnLayout {
        objectName: "videoError"
        visible: page.status === "failed"
        anchors.centerIn: parent
        spacing: 12
        VideoIcon {
            Layout.alignment: Qt.AlignHCenter
            codePoint: 0xe000 // error
            size: 48
            color: ScreenTheme.colors.videoError
        }
        Label {
            objectName: "videoErrorText"
            Layout.alignment: Qt.AlignHCenter
            text: page.t("error_loading_video")
            color: ScreenTheme.colors.onVideo
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: page.t("retry")
            onClicked: page.viewer.retry(page.pageIndex)
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: page.status !== "failed" && (page.status !== "ready" || !page.player)
        running: visible
        Material.accent: page.accent
    }

    PlayerGestureLayer {
        objectName: "gestureLayer"
        anchors.fill: parent
        visible: page.status === "ready" && !!page.player
        player: page.player
        gesturesEnabled: !page.viewer.controls.locked && !page.viewer.window.inPip
        videoPath: page.path
        topDeadZone: 72
        bottomDeadZone: 132
        onTapped: page.viewer.controls.show()
        onInteraction: page.viewer.controls.show()
        onTogglePlayRequested: page.viewer.togglePlay()
        onSeekRelativeRequested: offsetMs => page.viewer.seekRelative(offsetMs)
        onSeekToRequested: positionMs => page.viewer.seekTo(positionMs)

        VideoPicture {
            anchors.fill: parent
            player: page.player
            mode: page.viewer.controls.aspectMode
        }
        SubtitleOverlay {
            anchors.fill: parent
            text: page.current ? page.viewer.subtitles.text : ""
            controlsVisible: page.viewer.controls.visible
            subtitleStyle: page.viewer.subtitles.style
            cornerRadius: 10
            sideInset: 16
        }
        VideoControls {
            objectName: "videoControls"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: !page.viewer.window.inPip
            viewer: page.viewer
            player: page.player
            accent: page.accent
            opacity: page.viewer.controls.visible ? 1 : 0
            enabled: page.viewer.controls.visible && !page.viewer.controls.locked
            Behavior on opacity { NumberAnimation { duration: 300 } }
        }
    }
}
