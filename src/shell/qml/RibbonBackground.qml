pragma ComponentBehavior: Bound
import QtQuick

// The onboarding's background: three soft ribbons waving across the screen, drawn by a shader over
// the base colour, with whatever is given as children laid over them. Everything here is soft far
// beyond a pixel, so it is drawn into one texture at a quarter of the size and scaled up smoothly:
// each window frame then costs a single textured quad, and the texture is drawn again only when the
// wave has moved. The wave runs only while the ribbons are on screen.
Item {
    id: ribbons

    property bool dark: true
    property color accent: "red"
    property color base: "transparent"
    default property alias overlays: overlayLayer.data
    // The wave takes 11 s across and 11 s back; a step every 33 ms moves its ribbons by at most a
    // few pixels under a blur of 20, which looks as smooth as the display's own rate and costs half.
    property int stepInterval: 33
    property real phase: 0
    readonly property bool running: ribbons.visible && ribbons.width > 0 && ribbons.height > 0
    // The shader's inputs.
    readonly property real t: ribbons.phase * 22
    readonly property real w: ribbons.width
    readonly property real h: ribbons.height
    readonly property real darkMode: ribbons.dark ? 1 : 0

    layer.enabled: true
    layer.smooth: true
    layer.textureSize: Qt.size(Math.max(1, Math.ceil(ribbons.width / 4)), Math.max(1, Math.ceil(ribbons.height / 4)))

    Rectangle {
        anchors.fill: parent
        color: ribbons.base
    }

    ShaderEffect {
        anchors.fill: parent
        readonly property real t: ribbons.t
        readonly property real w: ribbons.w
        readonly property real h: ribbons.h
        readonly property real darkMode: ribbons.darkMode
        readonly property color accent: ribbons.accent
        fragmentShader: "qrc:/Corvane/Shell/shaders/ribbons.frag.qsb"
    }

    Item {
        id: overlayLayer
        anchors.fill: parent
    }

    // The wave's clock: milliseconds of running time, kept while it rests.
    Timer {
        id: wave
        objectName: "ribbonWave"
        property double elapsed: 0
        property double last: 0
        interval: ribbons.stepInterval
        repeat: true
        running: ribbons.running
        onRunningChanged: wave.last = Date.now()
        onTriggered: {
            const now = Date.now()
            wave.elapsed += Math.max(0, now - wave.last)
            wave.last = now
            const x = (wave.elapsed % 22000) / 11000
            ribbons.phase = x <= 1 ? x : 2 - x
        }
    }
}
