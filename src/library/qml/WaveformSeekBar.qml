pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Library
import Corvane.Ui

// The player's seek bar: a waveform of 80 bars whose shape follows the item's path, coloured by
// progress, rippling while playing and swept while busy. A tap seeks on touch; a drag previews
// and seeks where it is let go; a cancelled drag seeks nothing.
Item {
    id: bar
    objectName: "waveformSeekBar"
    property string seedPath: ""
    property alias positionMs: wave.positionMs
    property alias durationMs: wave.durationMs
    property alias accent: wave.accent
    property alias dark: wave.dark
    property alias playing: wave.playing
    property alias busy: wave.busy
    readonly property alias waveState: wave
    signal previewed(real ms)
    signal seekRequested(real ms)
    implicitHeight: 48

    WaveformSeekBarState {
        id: wave
        seedPath: bar.seedPath
        onPreviewed: ms => bar.previewed(ms)
        onSeekRequested: ms => bar.seekRequested(ms)
        onChanged: canvas.requestPaint()
    }

    FrameAnimation {
        running: wave.ticking && bar.visible
        onTriggered: wave.tick(elapsedTime)
    }

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const rows = wave.bars(width, height)
            const mid = height / 2
            ctx.lineWidth = 2.6
            ctx.lineCap = "round"
            for (let i = 0; i < rows.length; ++i) {
                ctx.strokeStyle = rows[i].color
                ctx.beginPath()
                ctx.moveTo(rows[i].x, mid - rows[i].half)
                ctx.lineTo(rows[i].x, mid + rows[i].half)
                ctx.stroke()
            }
            if (!wave.busy) {
                const x = Math.max(4, Math.min(width - 4, wave.fraction * width))
                ctx.fillStyle = ThemeColorService.faded(wave.accent, 0.35)
                ctx.beginPath()
                ctx.arc(x, mid, 8, 0, 2 * Math.PI)
                ctx.fill()
                ctx.fillStyle = wave.dark ? ScreenTheme.darkColors.text : wave.accent
                ctx.beginPath()
                ctx.arc(x, mid, 5.5, 0, 2 * Math.PI)
                ctx.fill()
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => wave.tapAt(mouse.x, width)
        onPositionChanged: mouse => { if (pressed) wave.previewSeek(mouse.x, width) }
        onReleased: wave.commitSeek()
        onCanceled: wave.cancelSeek()
    }
}
