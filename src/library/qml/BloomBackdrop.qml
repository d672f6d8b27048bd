pragma ComponentBehavior: Bound
import QtQuick

// The glow behind the whole player: black (dark) or near-white, with an ellipse of the accent near
// the top fading out from its centre. Painted again only when the accent, brightness or size change.
Canvas {
    id: bloom
    property color accent: "gray"
    property bool dark: true

    onAccentChanged: requestPaint()
    onDarkChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.fillStyle = bloom.dark ? "#000000" : "#FAFAFA"
        ctx.fillRect(0, 0, width, height)
        const cx = width / 2
        const cy = height * 0.32
        const glow = ctx.createRadialGradient(cx, cy, 0, cx, cy, width * 0.98)
        glow.addColorStop(0, Qt.rgba(bloom.accent.r, bloom.accent.g, bloom.accent.b, bloom.dark ? 0.28 : 0.36))
        glow.addColorStop(1, Qt.rgba(bloom.accent.r, bloom.accent.g, bloom.accent.b, 0))
        ctx.fillStyle = glow
        ctx.beginPath()
        ctx.ellipse(cx - width * 0.7, cy - height * 0.375, width * 1.4, height * 0.75)
        ctx.fill()
    }
}
