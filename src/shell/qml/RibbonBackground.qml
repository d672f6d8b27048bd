pragma ComponentBehavior: Bound
import QtQuick

// The onboarding's background: three soft ribbons waving across the screen, drawn by a shader.
// The ribbons are blurred far beyond a pixel, so they are drawn at a quarter of the size and
// scaled up smoothly. The wave runs only while the ribbons are on screen.
Item {
    id: ribbons

    property bool dark: true
    property color accent: "red"
    property real phase: 0
    // The shader's inputs.
    readonly property real t: ribbons.phase * 22
    readonly property real w: ribbons.width
    readonly property real h: ribbons.height
    readonly property real darkMode: ribbons.dark ? 1 : 0

    layer.enabled: true
    layer.smooth: true
    layer.textureSize: Qt.size(Math.max(1, Math.ceil(ribbons.width / 4)), Math.max(1, Math.ceil(ribbons.height / 4)))

    ShaderEffect {
        anchors.fill: parent
        readonly property real t: ribbons.t
        readonly property real w: ribbons.w
        readonly property real h: ribbons.h
        readonly property real darkMode: ribbons.darkMode
        readonly property color accent: ribbons.accent
        fragmentShader: "qrc:/Corvane/Shell/shaders/ribbons.frag.qsb"
    }

    SequentialAnimation on phase {
        loops: Animation.Infinite
        running: ribbons.visible && ribbons.width > 0 && ribbons.height > 0
        NumberAnimation { from: 0; to: 1; duration: 11000 }
        NumberAnimation { from: 1; to: 0; duration: 11000 }
    }
}
