pragma ComponentBehavior: Bound
import QtQuick

// The onboarding's background: three soft ribbons waving across the screen.
Canvas {
    id: canvas

    property bool dark: true
    property color accent: "red"
    property real phase: 0

    SequentialAnimation on phase {
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 11000 }
        NumberAnimation { from: 1; to: 0; duration: 11000 }
    }

    onPhaseChanged: requestPaint()
    onDarkChanged: requestPaint()
    onAccentChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const t = canvas.phase * 22
        const s = Math.sin(0.35 * t)
        const colours = [canvas.accent, "#FF6A54", "#A8113F"]
        const amplitudes = [58, 74, 46]
        const speeds = [0.62, 0.48, 0.8]
        ctx.globalCompositeOperation = canvas.dark ? "lighter" : "source-over"
        ctx.globalAlpha = canvas.dark ? 0.46 : 0.34
        ctx.lineWidth = 34
        ctx.lineCap = "round"
        ctx.shadowBlur = 20
        for (let i = 0; i < 3; ++i) {
            const k = (i - 1) * 1.1
            const a = amplitudes[i]
            ctx.strokeStyle = colours[i]
            ctx.shadowColor = colours[i]
            ctx.beginPath()
            for (let x = 0; x <= canvas.width; x += 6) {
                const y = 0.52 * canvas.height + 26 * s + a * Math.sin(0.011 * x + speeds[i] * t + k)
                        + 0.45 * a * Math.sin(0.028 * x + 0.6 * speeds[i] * t) + 34 * k
                if (x === 0)
                    ctx.moveTo(x, y)
                else
                    ctx.lineTo(x, y)
            }
            ctx.stroke()
        }
    }
}
