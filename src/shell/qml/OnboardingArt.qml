pragma ComponentBehavior: Bound
import QtQuick

// The page illustrations, drawn from simple shapes and scaled into the art box: a mock browser
// window with the page's feature for pages 0-6, the self-drawing smile for the finale.
Item {
    id: art

    property string name
    property color accent: "red"
    property bool dark: true

    readonly property color fg: art.dark ? "white" : "#17131A"
    // The beat (1150 ms) drives pages 0-6, the smile cycle (2600 ms) the finale.
    property real t: 0
    readonly property real pulse: 0.5 * Math.sin(2 * Math.PI * art.t) + 0.5

    NumberAnimation on t {
        from: 0
        to: 1
        duration: art.name === "SmileArt" ? 2600 : 1150
        loops: Animation.Infinite
        running: art.visible
    }

    Item {
        id: stage
        width: art.name === "SmileArt" ? 160 : 260
        height: art.name === "SmileArt" ? 120 : 230
        anchors.centerIn: parent
        scale: Math.min(art.width / stage.width, art.height / stage.height)

        // The mock browser window.
        Rectangle {
            id: frame
            visible: art.name !== "SmileArt"
            anchors.centerIn: parent
            width: 220
            height: 210
            radius: 20
            color: art.dark ? "#121118" : "white"
            border.color: Qt.rgba(art.fg.r, art.fg.g, art.fg.b, 0.14)
            border.width: 1

            Rectangle {
                x: 12
                y: 12
                width: parent.width - 24
                height: 22
                radius: 11
                color: Qt.rgba(art.fg.r, art.fg.g, art.fg.b, 0.08)
                Rectangle { x: 9; anchors.verticalCenter: parent.verticalCenter; width: 8; height: 8; radius: 2; color: art.accent }
                Text {
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    text: "corvane"
                    font.pixelSize: 10
                    color: Qt.rgba(art.fg.r, art.fg.g, art.fg.b, 0.5)
                }
            }

            // The feature: an accent disc that breathes with the beat, with text bars below.
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 56
                width: 84
                height: 84
                radius: 42
                color: Qt.rgba(art.accent.r, art.accent.g, art.accent.b, 0.22)
                scale: 0.96 + 0.05 * art.pulse
                Rectangle {
                    anchors.centerIn: parent
                    width: 46
                    height: 46
                    radius: art.name === "PrivacyArt" ? 10 : 23
                    color: art.accent
                }
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 156
                spacing: 8
                Rectangle { width: 120; height: 8; radius: 4; color: Qt.rgba(art.fg.r, art.fg.g, art.fg.b, 0.22) }
                Rectangle { width: 80; height: 8; radius: 4; color: Qt.rgba(art.fg.r, art.fg.g, art.fg.b, 0.14) }
            }
        }

        // The finale: the smile draws itself in the first 55 % of the cycle, then holds.
        Canvas {
            id: smile
            visible: art.name === "SmileArt"
            anchors.fill: parent
            readonly property real p: Math.max(0, Math.min(art.t / 0.55, 1))
            onPChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const w = width, h = height
                const e = Math.max(0, Math.min((p - 0.4) / 0.4, 1))
                ctx.fillStyle = art.accent
                if (e > 0) {
                    ctx.globalAlpha = e
                    const y = h * (0.22 - (1 - e) * 0.06)
                    for (const x of [0.36 * w, 0.64 * w]) {
                        ctx.beginPath()
                        ctx.arc(x, y, 0.05 * w, 0, 2 * Math.PI)
                        ctx.fill()
                    }
                    ctx.globalAlpha = 1
                }
                if (p <= 0)
                    return
                // The mouth: the quadratic curve sampled up to p of its length.
                const steps = 60
                const pts = []
                for (let i = 0; i <= steps; ++i) {
                    const u = i / steps
                    const x = (1 - u) * (1 - u) * 0.18 * w + 2 * (1 - u) * u * 0.5 * w + u * u * 0.82 * w
                    const y = (1 - u) * (1 - u) * 0.5 * h + 2 * (1 - u) * u * 1.02 * h + u * u * 0.5 * h
                    pts.push([x, y])
                }
                let total = 0
                for (let i = 1; i < pts.length; ++i)
                    total += Math.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1])
                let left = total * p
                ctx.strokeStyle = art.accent
                ctx.lineWidth = 15
                ctx.lineCap = "round"
                ctx.beginPath()
                ctx.moveTo(pts[0][0], pts[0][1])
                for (let i = 1; i < pts.length && left > 0; ++i) {
                    const seg = Math.hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1])
                    const f = Math.min(1, left / seg)
                    ctx.lineTo(pts[i - 1][0] + f * (pts[i][0] - pts[i - 1][0]), pts[i - 1][1] + f * (pts[i][1] - pts[i - 1][1]))
                    left -= seg
                }
                ctx.stroke()
            }
        }
    }
}
