pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Corvane.Library
import Corvane.Ui

// One track's download as a ring: spinning while it resolves or saves, filling while the audio
// arrives; with percent the number inside, with backdrop on a dark rounded square.
Item {
    id: ring
    property string trackId: ""
    property color color: ScreenTheme.colors.text
    property real strokeWidth: 2.4
    property bool backdrop: false
    property bool percent: false
    property bool idle: false
    readonly property alias progressState: progress

    implicitWidth: ring.backdrop ? 36 : 24
    implicitHeight: implicitWidth
    visible: progress.shown

    TrackDownloadProgressState {
        id: progress
        trackId: ring.trackId
        idle: ring.idle
    }

    Rectangle {
        anchors.fill: parent
        visible: ring.backdrop
        radius: 8
        color: ScreenTheme.colors.videoScrim
    }
    Item {
        id: circle
        width: 24
        height: 24
        anchors.centerIn: parent
        RotationAnimation on rotation {
            running: progress.spinning && ring.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: ThemeColorService.faded(ring.color, 0.22)
                strokeWidth: ring.strokeWidth
                fillColor: "transparent"
                PathAngleArc { centerX: 12; centerY: 12; radiusX: 10; radiusY: 10; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeColor: ring.color
                strokeWidth: ring.strokeWidth
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: 12; centerY: 12; radiusX: 10; radiusY: 10
                    startAngle: -90
                    sweepAngle: progress.spinning ? 90 : 360 * progress.fraction
                }
            }
        }
    }
    Text {
        objectName: "ringPercent"
        anchors.centerIn: parent
        visible: ring.percent && !progress.spinning
        text: progress.percentText
        font.pixelSize: 7
        font.bold: true
        color: ring.color
    }
}
