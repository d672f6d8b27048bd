pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell

// The product's logo mark: a glossy sphere in the accent with two soft light blobs drifting inside,
// a highlight, a thin rim and, with glow, a halo. A still logo rests with every phase at 0.
Canvas {
    id: logo

    property real size: 36
    property bool animate: false
    property bool glow: false

    property real waveA: 0
    property real waveB: 0
    property real halo: 0

    readonly property color accent: ThemeColorService.accent
    readonly property color accentLight: ThemeColorService.accentLight
    readonly property color onAccent: ThemeColorService.onAccent

    width: logo.size
    height: logo.size

    NumberAnimation on waveA { from: 0; to: 1; duration: 4200; loops: Animation.Infinite; running: logo.animate }
    NumberAnimation on waveB { from: 0; to: 1; duration: 5700; loops: Animation.Infinite; running: logo.animate }
    SequentialAnimation on halo {
        loops: Animation.Infinite
        running: logo.animate
        NumberAnimation { from: 0; to: 1; duration: 2200 }
        NumberAnimation { from: 1; to: 0; duration: 2200 }
    }

    onAnimateChanged: {
        if (!logo.animate) {
            logo.waveA = 0
            logo.waveB = 0
            logo.halo = 0
        }
        requestPaint()
    }
    onWaveAChanged: requestPaint()
    onWaveBChanged: requestPaint()
    onHaloChanged: requestPaint()
    onAccentChanged: requestPaint()
    onGlowChanged: requestPaint()
    onSizeChanged: requestPaint()

    function rgba(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    function disc(ctx, x, y, radius, stops) {
        const g = ctx.createRadialGradient(x, y, 0, x, y, radius)
        for (const s of stops)
            g.addColorStop(s[0], s[1])
        ctx.fillStyle = g
        ctx.beginPath()
        ctx.arc(x, y, radius, 0, 2 * Math.PI)
        ctx.fill()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const cx = width / 2, cy = height / 2
        const r = OsselLogoGeometry.sphereRadius(Math.min(width, height))
        const A = logo.animate ? logo.waveA * 2 * Math.PI : 0
        const B = logo.animate ? logo.waveB * 2 * Math.PI : 0
        const h = logo.animate ? logo.halo : 0

        if (logo.glow) {
            const k = OsselLogoGeometry.haloScale(logo.animate, h)
            const a = OsselLogoGeometry.haloAlpha(logo.animate, h)
            disc(ctx, cx, cy, k * r, [[0, rgba(logo.accent, a)], [1, rgba(logo.accent, 0)]])
        }

        // The sphere, lit from the upper left.
        const g = ctx.createRadialGradient(cx - 0.2 * r, cy - 0.3 * r, 0, cx - 0.2 * r, cy - 0.3 * r, r * 1.3)
        g.addColorStop(0, rgba(logo.accentLight, 0.95))
        g.addColorStop(0.55, rgba(logo.accent, 0.85))
        g.addColorStop(1, rgba(logo.accent, 0.55))
        ctx.fillStyle = g
        ctx.beginPath()
        ctx.arc(cx, cy, r, 0, 2 * Math.PI)
        ctx.fill()

        ctx.save()
        ctx.beginPath()
        ctx.arc(cx, cy, r, 0, 2 * Math.PI)
        ctx.clip()
        ctx.globalCompositeOperation = "qt-soft-light"
        disc(ctx, cx + Math.cos(A) * 0.35 * r, cy + Math.sin(1.3 * A) * 0.3 * r, (0.85 + 0.12 * Math.sin(0.7 * A)) * r,
             [[0, rgba(logo.onAccent, 0.55)], [0.5, rgba(logo.onAccent, 0.18)], [1, rgba(logo.onAccent, 0)]])
        ctx.globalCompositeOperation = "lighter"
        disc(ctx, cx + Math.cos(Math.PI + B) * 0.4 * r, cy + Math.sin(0.9 * B + 1.2) * 0.32 * r,
             (0.7 + 0.18 * Math.cos(0.5 * B)) * r,
             [[0, rgba(logo.accent, 0.5)], [0.5, rgba(logo.accent, 0.1)], [1, rgba(logo.accent, 0)]])
        ctx.globalCompositeOperation = "source-over"
        disc(ctx, cx - 0.32 * r + 0.05 * r * Math.sin(0.6 * A), cy - 0.38 * r + 0.05 * r * Math.cos(0.4 * A), 0.3 * r,
             [[0, rgba(logo.onAccent, 0.85)], [1, rgba(logo.onAccent, 0)]])
        ctx.restore()

        ctx.strokeStyle = rgba(logo.onAccent, 0.22)
        ctx.lineWidth = 1
        ctx.beginPath()
        ctx.arc(cx, cy, r, 0, 2 * Math.PI)
        ctx.stroke()
    }
}
