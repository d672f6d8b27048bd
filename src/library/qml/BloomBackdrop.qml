pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The glow behind the whole player: black (dark) or near-white, with an ellipse of the accent near
// the top fading out from its centre. Painted again only when the accent, brightness or size change.
Canvas {
    id: bloom
    property color accent: ThemeColorService.accent
    property bool dark: true

    onAccentChanged: requestPaint()
    onDarkChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.fillStyle = ThemeColorService.colorsFor(bloom.dark).background
        ctx.fillRect(0, 0, width, height)
        const cx = width / 2
        const cy = height * 0.32
        const glow = ctx.createRadialGradient(cx, cy, 0, cx, cy, width * 0.98)
        glow.addColorStop(0, ThemeColorService.faded(bloom.accent, bloom.dark ? 0.28 : 0.36))
        glow.addColorStop(1, ThemeColorService.faded(bloom.accent, 0))
        ctx.fillStyle = glow
        ctx.beginPath()
        ctx.ellipse(cx - width * 0.7, cy - height * 0.375, width * 1.4, height * 0.75)
        ctx.fill()
    }
}
