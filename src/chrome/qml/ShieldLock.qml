pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Corvane.Navigation

// The security marker of the address bar: a shield with a closed lock (https) or an open one.
Item {
    id: root
    property color shieldColor: "#34C759"
    property color glyphColor: "white"
    property bool secure: false
    property real size: 17

    implicitWidth: root.size
    implicitHeight: root.size

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            fillColor: root.shieldColor
            strokeWidth: -1
            startX: 0.5 * root.width; startY: 0
            PathLine { x: 0.05 * root.width; y: 0.18 * root.height }
            PathLine { x: 0.05 * root.width; y: 0.55 * root.height }
            PathQuad { controlX: 0.05 * root.width; controlY: root.height; x: 0.5 * root.width; y: root.height }
            PathQuad { controlX: 0.95 * root.width; controlY: root.height; x: 0.95 * root.width; y: 0.55 * root.height }
            PathLine { x: 0.95 * root.width; y: 0.18 * root.height }
            PathLine { x: 0.5 * root.width; y: 0 }
        }
    }
    GlyphIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 0.05 * root.size
        glyph: PlatformGlyphs.stock(root.secure ? "lock" : "lock_open")
        size: 0.62 * root.size
        color: root.glyphColor
    }
}
