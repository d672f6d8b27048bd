pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Corvane.I18n
import Corvane.Video

// The downloads screen's inline player: the picture in its box with rounded corners, a control
// overlay (play or pause, the progress bar, the times, the speed menu) and, when playback fails,
// the error view whose button hands the file to the system.
Item {
    id: inline
    objectName: "inlineVideoPlayer"
    property VideoPlayer player
    // The overlay's settings: speeds (a list of numbers), playbackSpeed, setSpeed(speed) and
    // clockText(ms), the text of a time.
    property QtObject controls
    property color accent: ScreenTheme.colors.onVideo
    signal tryExternalPlayer()

    function t(key, params) { return Catalog.text("downloads", key, params) }
    function clock(ms) { return inline.controls ? inline.controls.clockText(ms) : "" }

    Rectangle {
        id: frame
        anchors.fill: parent
        color: ScreenTheme.colors.videoGround
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: frame.width; height: frame.height; radius: 16 }
        }

        VideoPicture {
            objectName: "inlinePicture"
            anchors.fill: parent
            player: inline.player
            mode: "fit"
        }

        MouseArea {
            anchors.fill: parent
            onClicked: overlay.shown = !overlay.shown
        }

        Item {
            id: overlay
            property bool shown: true
            anchors.fill: parent
            visible: !(inline.player && inline.player.hasError)
            opacity: overlay.shown ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }

            RoundButton {
                objectName: "inlinePlayButton"
                anchors.centerIn: parent
                implicitWidth: 56
                implicitHeight: 56
                background: Rectangle { radius: 28; color: ScreenTheme.colors.videoScrim }
                contentItem: VideoIcon { codePoint: inline.player && inline.player.playing ? 0xe034 : 0xe037; size: 34 }
                onClicked: {
                    if (!inline.player)
                        return
                    if (inline.player.playing)
                        inline.player.pause()
                    else if (inline.player.completed)
                        { inline.player.seekTo(0); inline.player.play() }
                    else
                        inline.player.play()
                }
            }

            // The shade the times and buttons read on, whatever the picture shows behind them.
            Rectangle {
                objectName: "inlineShade"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: inlineBar.height + 16 + 24
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 24 / Math.max(1, inlineBar.height + 16 + 24); color: ScreenTheme.colors.videoShade }
                    GradientStop { position: 1; color: ScreenTheme.colors.videoShade }
                }
            }

            // Time runs left to right in every language, as on the bar itself.
            RowLayout {
                id: inlineBar
                objectName: "inlineTimelineRow"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                spacing: 8
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                Label {
                    objectName: "inlinePosition"
                    text: inline.clock(inline.player ? inline.player.positionMs : 0)
                    color: ScreenTheme.colors.onVideo
                }
                VideoProgressBar {
                    Layout.fillWidth: true
                    player: inline.player
                    playedColor: inline.accent
                }
                Label {
                    objectName: "inlineDuration"
                    text: inline.clock(inline.player ? inline.player.durationMs : 0)
                    color: ScreenTheme.colors.onVideo
                }
                ToolButton {
                    objectName: "inlineSpeedButton"
                    ToolTip.visible: hovered
                    ToolTip.text: inline.t("playback_speed")
                    contentItem: VideoIcon { codePoint: 0xe9e4 } // speed
                    onClicked: speedMenu.popup()
                }
            }
        }

        ColumnLayout {
            objectName: "inlineError"
            visible: !!inline.player && inline.player.hasError
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 10
            VideoIcon {
                Layout.alignment: Qt.AlignHCenter
                codePoint: 0xe001 // error_outline
                size: 42
                color: ScreenTheme.colors.videoError
            }
            Label {
                objectName: "inlineErrorText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                color: ScreenTheme.colors.onVideo
                text: !inline.player ? ""
                      : inline.player.errorMessage !== "" ? inline.t("video_error", {error: inline.player.errorMessage})
                      : inline.t("video_error_unknown")
            }
            Button {
                objectName: "tryExternalPlayer"
                Layout.alignment: Qt.AlignHCenter
                text: inline.t("try_external_player")
                onClicked: inline.tryExternalPlayer()
            }
        }
    }

    FittedMenu {
        id: speedMenu
        title: inline.t("playback_speed")
        Repeater {
            model: inline.controls ? inline.controls.speeds : []
            MenuItem {
                required property var modelData
                text: modelData + "x"
                checkable: true
                checked: !!inline.controls && inline.controls.playbackSpeed === modelData
                onTriggered: inline.controls.setSpeed(modelData)
            }
        }
        MenuSeparator {}
        MenuItem { text: inline.t("cancel_button"); onTriggered: speedMenu.dismiss() }
    }
}
