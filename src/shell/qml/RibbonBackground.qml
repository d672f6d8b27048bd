pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell
import Corvane.Ui

// The onboarding's background: three soft ribbons waving across the base colour, with an accent
// glow and a shade towards the bottom if given, and whatever is given as children laid over them.
// The field is one small texture scaled up, made again only when the wave steps. The wave runs
// only while the ribbons are on screen, and comes to rest when nobody has touched the screen for a
// while: a moving field redraws the whole window at every step, which on a software renderer costs
// a good part of a core, so it slows to a stop `restAfter` ms after the last wake() and moves again
// at the next one. Its clock (`clock`, ms of running time) is the onboarding's one clock: what moves
// over the ribbons follows it, so every change lands in the same frame, the window draws at the
// clock's rate, not the display's, and everything rests together.
Item {
    id: ribbons

    property bool dark: true
    property color accent: ThemeColorService.accent
    property color base: "transparent"
    property alias glow: field.glow
    property alias shade: field.shade
    default property alias overlays: overlayLayer.data
    // The wave takes 11 s across and 11 s back; a step every 33 ms moves its ribbons by at most a
    // few pixels under a blur of 20, which looks as smooth as the display's own rate and costs half.
    property int stepInterval: 33
    property real phase: 0
    readonly property double clock: wave.elapsed
    readonly property bool shown: ribbons.visible && ribbons.width > 0 && ribbons.height > 0
    // Quiet time before the wave rests, and how long it takes to slow down to a stop (ms).
    property int restAfter: 6000
    property int slowDown: 1500
    // Share of the wave's full speed: 0 at rest, 1 while awake, in between while it slows down
    // or picks up again (over a quarter of slowDown).
    property real pace: 1
    property bool awake: true
    readonly property bool running: ribbons.shown && (ribbons.awake || ribbons.pace > 0)

    // Something happened on the screen: the wave moves (again) and rests after the next quiet spell.
    function wake() {
        ribbons.awake = true
        if (ribbons.shown)
            quiet.restart()
    }

    onShownChanged: {
        if (ribbons.shown)
            ribbons.wake()
        else
            quiet.stop()
    }
    Component.onCompleted: ribbons.wake()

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
            const step = Math.max(0, now - wave.last)
            wave.last = now
            ribbons.pace = ribbons.awake ? Math.min(1, ribbons.pace + 4 * step / Math.max(1, ribbons.slowDown))
                                         : Math.max(0, ribbons.pace - step / Math.max(1, ribbons.slowDown))
            const elapsed = wave.elapsed + step * ribbons.pace
            const x = (elapsed % 22000) / 11000
            ribbons.phase = x <= 1 ? x : 2 - x
            wave.elapsed = elapsed
        }
    }

    // The quiet spell since the last wake: when it ends the wave slows down to rest.
    Timer {
        id: quiet
        objectName: "ribbonQuiet"
        interval: ribbons.restAfter
        onTriggered: ribbons.awake = false
    }
}
