pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Corvane.Ui

// A small ring: filling with progress (0..1) when determinate, else a quarter arc turning round.
Item {
    id: ring
    property real progress: 0
    property bool indeterminate: false
    property color color: ScreenTheme.colors.text
    property real strokeWidth: 2
    // The arc drawn now, in degrees.
    readonly property real sweep: ring.indeterminate ? 90 : 360 * Math.max(0, Math.min(1, ring.progress))

    implicitWidth: 18
    implicitHeight: 18

    RotationAnimation on rotation {
        running: ring.indeterminate && ring.visible
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
    Shape {
        id: shape
        anchors.fill: parent
        readonly property real r: (Math.min(ring.width, ring.height) - ring.strokeWidth) / 2
        ShapePath {
            strokeColor: Qt.alpha(ring.color, 0.25)
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            PathAngleArc { centerX: ring.width / 2; centerY: ring.height / 2; radiusX: shape.r; radiusY: shape.r; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                objectName: "ringArc"
                centerX: ring.width / 2; centerY: ring.height / 2
                radiusX: shape.r; radiusY: shape.r
                startAngle: -90
                sweepAngle: ring.sweep
            }
        }
    }
}
