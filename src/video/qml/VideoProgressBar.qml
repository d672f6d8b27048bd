pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Video
import Corvane.Ui

// A player's progress bar: played, buffered and remaining parts; a tap or a drag seeks.
Item {
    id: bar
    property VideoPlayer player
    property color playedColor: ScreenTheme.colors.onVideo
    readonly property real duration: bar.player ? bar.player.durationMs : 0
    readonly property real played: bar.duration > 0 ? Math.min(1, bar.player.positionMs / bar.duration) : 0
    readonly property real buffered: bar.duration > 0 ? Math.min(1, Math.max(bar.played, bar.player.bufferedMs / bar.duration)) : 0

    implicitHeight: 24

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 4
        radius: 2
        color: ScreenTheme.colors.videoTrack
        Rectangle {
            height: parent.height
            radius: 2
            width: parent.width * bar.buffered
            color: ScreenTheme.colors.onVideoFaint
        }
        Rectangle {
            objectName: "playedPart"
            height: parent.height
            radius: 2
            width: parent.width * bar.played
            color: bar.playedColor
        }
    }
    Rectangle {
        x: track.width * bar.played - width / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        radius: 6
        color: bar.playedColor
    }
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        function seekAt(x) {
            if (bar.player && bar.duration > 0)
                bar.player.seekTo(Math.round(Math.max(0, Math.min(1, x / width)) * bar.duration))
        }
        onPressed: mouse => seekAt(mouse.x)
        onPositionChanged: mouse => { if (pressed) seekAt(mouse.x) }
    }
}
