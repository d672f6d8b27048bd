pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell

// The onboarding's background: three soft ribbons waving across the base colour, with an accent
// glow and a shade towards the bottom if given, and whatever is given as children laid over them.
// The field is one small texture scaled up, made again only when the wave steps. The wave runs
// only while the ribbons are on screen. Its clock (`clock`, ms of running time) is the onboarding's
// one clock: what moves over the ribbons follows it, so every change lands in the same frame and
// the window draws at the clock's rate, not the display's.
Item {
    id: ribbons

    property bool dark: true
    property color accent: "red"
    property color base: "transparent"
    property alias glow: field.glow
    property alias shade: field.shade
    default property alias overlays: overlayLayer.data
    // The wave takes 11 s across and 11 s back; a step every 33 ms moves its ribbons by at most a
    // few pixels under a blur of 20, which looks as smooth as the display's own rate and costs half.
    property int stepInterval: 33
    property real phase: 0
    readonly property double clock: wave.elapsed
    readonly property bool running: ribbons.visible && ribbons.width > 0 && ribbons.height > 0

    RibbonField {
        id: field
        objectName: "ribbonField"
        anchors.fill: parent
        time: ribbons.phase * 22
        dark: ribbons.dark
        accent: ribbons.accent
        base: ribbons.base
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
            const elapsed = wave.elapsed + Math.max(0, now - wave.last)
            wave.last = now
            const x = (elapsed % 22000) / 11000
            ribbons.phase = x <= 1 ? x : 2 - x
            wave.elapsed = elapsed
        }
    }
}
