pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Video
import Corvane.Ui

// The control bar of a viewer's video page: the timeline; back 10 s, play or pause, forward 10 s;
// subtitles, aspect, speed, full screen and picture-in-picture.
Item {
    id: controls
    required property MediaPreviewScreenState viewer
    property VideoPlayer player
    property color accent: ScreenTheme.colors.onVideo

    function t(key) { return Catalog.text("media_player", key) }

    implicitHeight: column.implicitHeight + 24

    // The shade the bar's texts and icons read on, whatever the picture shows behind them: it fades
    // in above the bar and is whole from the timeline down.
    Rectangle {
        id: shade
        objectName: "controlsShade"
        readonly property real fade: 40
        anchors.fill: parent
        anchors.topMargin: -shade.fade
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: shade.height > 0 ? shade.fade / shade.height : 0; color: ScreenTheme.colors.videoShade }
            GradientStop { position: 1; color: ScreenTheme.colors.videoShade }
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 6

        ParkedTimeline {
            objectName: "parkedTimeline"
            Layout.fillWidth: true
            visible: controls.viewer.background.videoParked
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            positionMs: controls.viewer.background.positionMs
            durationMs: controls.viewer.background.durationMs
            accent: controls.accent
            formatTime: ms => controls.viewer.controls.fmtDur(ms)
            onDragged: ms => controls.viewer.background.seek(ms)
            onReleased: ms => controls.viewer.seekTo(ms)
        }
        // Time runs left to right in every language, as on the bar itself: the position on its left.
        RowLayout {
            objectName: "timelineRow"
            Layout.fillWidth: true
            visible: !controls.viewer.background.videoParked
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            spacing: 10
            Label {
                textFormat: Text.PlainText
                objectName: "timelinePosition"
                text: controls.viewer.controls.fmtDur(controls.player ? controls.player.positionMs : 0)
                color: ScreenTheme.colors.onVideo
            }
            VideoProgressBar {
                objectName: "timelineBar"
                Layout.fillWidth: true
                player: controls.player
                playedColor: controls.accent
            }
            Label {
                textFormat: Text.PlainText
                objectName: "timelineDuration"
                text: controls.viewer.controls.fmtDur(controls.player ? controls.player.durationMs : 0)
                color: ScreenTheme.colors.onVideo
            }
        }

        // Back on the left and forward on the right in every language, as time runs on the timeline.
        RowLayout {
            objectName: "transportRow"
            Layout.fillWidth: true
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "seekBackButton"
                contentItem: VideoIcon { codePoint: 0xe059; size: 30 } // replay_10
                onClicked: controls.viewer.seekRelative(-10000)
            }
            Item { Layout.fillWidth: true }
            RoundButton {
                objectName: "playButton"
                implicitWidth: 64
                implicitHeight: 64
                background: Rectangle { radius: 32; color: ScreenTheme.colors.videoButton }
                contentItem: VideoIcon {
                    // While parked the sound's play state, not the video's.
                    codePoint: (controls.viewer.background.videoParked ? controls.viewer.background.playing : controls.player && controls.player.playing)
                               ? 0xe034 : 0xe037 // pause, play_arrow
                    size: 38
                }
                onClicked: controls.viewer.togglePlay()
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "seekForwardButton"
                contentItem: VideoIcon { codePoint: 0xe056; size: 30 } // forward_10
                onClicked: controls.viewer.seekRelative(10000)
            }
            Item { Layout.fillWidth: true }
        }

        Flickable {
            id: actionsFlick
            Layout.fillWidth: true
            Layout.preferredHeight: actions.implicitHeight
            contentWidth: actions.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            interactive: contentWidth > width
            clip: true
            // As wide as the bar at least, so that right to left its buttons lead on the right.
            Row {
                id: actions
                width: Math.max(actions.implicitWidth, actionsFlick.width)
                spacing: 4
                ToolButton {
                    objectName: "subtitlesButton"
                    ToolTip.visible: hovered
                    ToolTip.text: controls.t("subtitles")
                    contentItem: VideoIcon {
                        codePoint: 0xe048 // subtitles
                        outlined: !controls.viewer.subtitles.hasFile
                        color: controls.viewer.subtitles.hasFile ? controls.accent : ScreenTheme.colors.onVideoQuiet
                    }
                    onClicked: controls.viewer.pickAndLoadSubtitle()
                }
                ToolButton {
                    objectName: "aspectButton"
                    ToolTip.visible: hovered
                    ToolTip.text: controls.t("menu_aspect")
                    contentItem: VideoIcon { codePoint: 0xe85b } // aspect_ratio
                    onClicked: controls.viewer.cycleAspectRatio()
                }
                Button {
                    objectName: "speedChip"
                    ToolTip.visible: hovered
                    ToolTip.text: controls.t("playback_speed")
                    text: controls.viewer.controls.speedText
                    flat: true
                    Material.foreground: ScreenTheme.colors.onVideo
                    background: Rectangle { radius: height / 2; color: ScreenTheme.colors.videoButton }
                    onClicked: controls.viewer.showSpeedDialog()
                }
                ToolButton {
                    objectName: "fullScreenButton"
                    ToolTip.visible: hovered
                    ToolTip.text: controls.t(controls.viewer.window.fullScreen ? "menu_fullscreen_exit" : "menu_fullscreen")
                    contentItem: VideoIcon { codePoint: controls.viewer.window.fullScreen ? 0xe5d1 : 0xe5d0 } // fullscreen_exit, fullscreen
                    onClicked: controls.viewer.window.toggleFullScreen()
                }
                ToolButton {
                    visible: controls.viewer.window.pipSupported
                    ToolTip.visible: hovered
                    ToolTip.text: controls.t("tooltip_pip")
                    contentItem: VideoIcon { codePoint: 0xe8aa } // picture_in_picture
                    onClicked: controls.viewer.window.enterPiP()
                }
            }
        }
    }
}
