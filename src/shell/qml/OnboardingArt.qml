pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell

// The page illustrations, drawn from simple shapes and scaled into the art box (aspect kept). Pages
// 0-6 move with the beat (1150 ms), the finale with the smile cycle (2600 ms).
Item {
    id: art

    property string name
    property color accent: "red"
    property bool dark: true

    readonly property color fg: art.dark ? "white" : "#17131A"
    property real t: 0
    readonly property real pulse: OnboardingArtMotion.pulse(art.t)

    function dim(alpha) { return Qt.rgba(art.fg.r, art.fg.g, art.fg.b, art.dark ? alpha : alpha * 0.8) }
    function tint(alpha) { return Qt.rgba(art.accent.r, art.accent.g, art.accent.b, alpha) }

    readonly property size stageSize: ({
        "HeroArt": Qt.size(320, 236), "ControlArt": Qt.size(250, 236), "ExtensionsArt": Qt.size(260, 254),
        "PlayerArt": Qt.size(280, 224), "PrivacyArt": Qt.size(240, 232), "MusicArt": Qt.size(280, 210),
        "DefaultArt": Qt.size(260, 210), "SmileArt": Qt.size(160, 120)
    })[art.name] || Qt.size(260, 230)

    NumberAnimation on t {
        from: 0
        to: 1
        duration: art.name === "SmileArt" ? 2600 : 1150
        loops: Animation.Infinite
        running: art.visible
    }

    component Bar: Rectangle {
        radius: height / 2
    }

    // The mock browser window: rounded, outlined, with an address pill on top.
    component Frame: Rectangle {
        id: frame
        default property alias frameContent: inner.data
        radius: 20
        color: art.dark ? "#121118" : "white"
        border.color: art.dim(0.14)
        border.width: 1
        Rectangle {
            id: pill
            x: 12
            y: 10
            width: frame.width - 24
            height: 22
            radius: 11
            color: art.dim(0.07)
            Rectangle { x: 9; anchors.verticalCenter: parent.verticalCenter; width: 7; height: 8; radius: 2; color: art.accent }
            Text {
                x: 22
                anchors.verticalCenter: parent.verticalCenter
                text: "corvane"
                font.pixelSize: 10
                color: art.dim(0.5)
            }
        }
        Item {
            id: inner
            anchors.fill: parent
            anchors.topMargin: 40
            anchors.margins: 12
        }
    }

    // Stands in for the app logo image: a globe in the accent.
    component Globe: Item {
        id: globe
        property real size: 54
        width: globe.size
        height: globe.size
        Rectangle { anchors.fill: parent; radius: width / 2; color: "transparent"; border.color: art.accent; border.width: globe.size * 0.07 }
        Rectangle { anchors.centerIn: parent; width: globe.size * 0.45; height: globe.size; radius: width / 2; color: "transparent"; border.color: art.accent; border.width: globe.size * 0.06 }
        Rectangle { anchors.centerIn: parent; width: globe.size; height: globe.size * 0.06; color: art.accent }
    }

    Item {
        id: stage
        width: art.stageSize.width
        height: art.stageSize.height
        anchors.centerIn: parent
        scale: Math.min(art.width / stage.width, art.height / stage.height)

        // 0: welcome.
        Item {
            anchors.fill: parent
            visible: art.name === "HeroArt"
            Repeater {
                model: [[-78, 12, -0.16], [78, 16, 0.15]]
                delegate: Rectangle {
                    required property var modelData
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: modelData[0]
                    anchors.verticalCenterOffset: modelData[1]
                    width: 150
                    height: 196
                    radius: 20
                    rotation: modelData[2] * 180 / Math.PI
                    opacity: 0.55
                    color: art.dark ? "#121118" : "white"
                    border.color: art.dim(0.14)
                }
            }
            Frame {
                anchors.centerIn: parent
                width: 168
                height: 216
                Rectangle {
                    anchors.centerIn: parent
                    width: 118
                    height: 118
                    radius: 59
                    gradient: Gradient {
                        GradientStop { position: 0; color: art.tint(0.26) }
                        GradientStop { position: 1; color: art.tint(0) }
                    }
                }
                Globe {
                    anchors.centerIn: parent
                    scale: 0.96 + 0.05 * art.pulse
                }
            }
        }

        // 1: a browser you control.
        Frame {
            anchors.fill: parent
            visible: art.name === "ControlArt"
            Column {
                spacing: 12
                Bar { width: 96; height: 9; color: art.dim(0.3) }
                Row {
                    spacing: 12
                    Repeater {
                        model: ["#B3123C", "#5B6CF0", "#23A88F", "#E79A2B"]
                        delegate: Rectangle {
                            required property int index
                            required property string modelData
                            readonly property bool chosen: index === OnboardingArtMotion.controlSwatch(art.t)
                            width: 24
                            height: 24
                            radius: 12
                            color: modelData
                            border.color: chosen ? art.fg : "transparent"
                            border.width: 2
                            Behavior on border.color { ColorAnimation { duration: 260 } }
                            Text { anchors.centerIn: parent; visible: parent.chosen; text: "✓"; color: "white"; font.pixelSize: 13 }
                        }
                    }
                }
                Repeater {
                    model: [[74, true], [56, true], [88, false]]
                    delegate: Row {
                        required property var modelData
                        spacing: 226 - 24 - 30 - modelData[0] - 24
                        Bar { anchors.verticalCenter: parent.verticalCenter; width: modelData[0]; height: 8; color: art.dim(0.22) }
                        Rectangle {
                            width: 30
                            height: 17
                            radius: 8.5
                            color: modelData[1] ? art.accent : art.dim(0.2)
                            Rectangle {
                                width: 13
                                height: 13
                                radius: 6.5
                                y: 2
                                color: "white"
                                x: modelData[1] ? 2 + (30 - 17) * (0.85 + 0.15 * Math.max(0, Math.min(Math.sin(2 * Math.PI * art.t), 1))) : 2
                            }
                        }
                    }
                }
                Rectangle {
                    width: 92
                    height: 22
                    radius: 11
                    color: art.tint(0.16)
                    Text { x: 8; anchors.verticalCenter: parent.verticalCenter; text: "⊘"; color: art.accent; font.pixelSize: 12 }
                    Bar { x: 26; anchors.verticalCenter: parent.verticalCenter; width: 52; height: 6; color: art.accent }
                }
            }
        }

        // 2: real extensions.
        Frame {
            anchors.fill: parent
            visible: art.name === "ExtensionsArt"
            Row {
                spacing: 8
                Text { text: "⧉"; color: art.accent; font.pixelSize: 16 }
                Bar { anchors.verticalCenter: parent.verticalCenter; width: 80; height: 8; color: art.dim(0.3) }
            }
            Grid {
                y: 30
                anchors.horizontalCenter: parent.horizontalCenter
                columns: 2
                spacing: 12
                Repeater {
                    model: [["ob_ext_ubo", "#E0301E", 0], ["ob_ext_dark", "#1B1B24", 1.6],
                            ["ob_ext_adguard", "#68BC71", 3.1], ["ob_ext_tamper", "#262626", 4.7]]
                    delegate: Rectangle {
                        required property var modelData
                        width: 74
                        height: 78
                        radius: 14
                        color: art.dim(0.06)
                        transform: Translate { y: 1.6 * Math.sin(2 * Math.PI * art.t + modelData[2]) }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 12
                            width: 30
                            height: 30
                            radius: 8
                            color: modelData[1]
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 52
                            width: parent.width - 8
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: ShellText.get(modelData[0], ShellText.revision)
                            color: art.dim(0.7)
                            font.pixelSize: 10
                        }
                    }
                }
            }
        }

        // 3: watch your way.
        Item {
            anchors.fill: parent
            visible: art.name === "PlayerArt"
            Frame {
                width: 250
                height: 210
                Rectangle {
                    width: 226
                    height: 100
                    radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: art.accent }
                        GradientStop { position: 1; color: art.dim(0.5) }
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: 34
                        height: 34
                        radius: 17
                        color: Qt.rgba(1, 1, 1, 0.85)
                        Text { anchors.centerIn: parent; text: "▶"; color: art.accent; font.pixelSize: 14 }
                    }
                }
                Rectangle {
                    y: 114
                    width: 226
                    height: 4
                    radius: 2
                    color: art.dim(0.16)
                    Rectangle {
                        width: Math.min(parent.width, OnboardingArtMotion.playerProgress(art.t) * 226 / 228)
                        height: 4
                        radius: 2
                        color: art.accent
                    }
                    Rectangle {
                        x: Math.min(parent.width, OnboardingArtMotion.playerProgress(art.t) * 226 / 228) - 4.5
                        y: -2.5
                        width: 9
                        height: 9
                        radius: 4.5
                        color: art.accent
                    }
                }
                Row {
                    y: 132
                    spacing: 10
                    Bar { anchors.verticalCenter: parent.verticalCenter; width: 120; height: 8; color: art.dim(0.22) }
                    Text { text: "⧉"; color: art.accent; font.pixelSize: 14 }
                    Text { text: "CC"; color: art.accent; font.pixelSize: 11; font.bold: true }
                }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 66
                height: 42
                radius: 10
                color: art.dark ? "#121118" : "white"
                border.color: art.accent
                border.width: 1.5
                Text { anchors.centerIn: parent; text: "▶"; color: art.accent; font.pixelSize: 14 }
            }
        }

        // 4: shielded and private.
        Frame {
            anchors.fill: parent
            visible: art.name === "PrivacyArt"
            Rectangle {
                anchors.centerIn: parent
                width: OnboardingArtMotion.ringDiameter(art.t)
                height: width
                radius: width / 2
                color: "transparent"
                border.width: 1.5
                border.color: art.tint(OnboardingArtMotion.ringAlpha(art.t))
            }
            Canvas {
                id: shield
                anchors.centerIn: parent
                width: 84
                height: 92
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const w = width, h = height
                    ctx.beginPath()
                    ctx.moveTo(0.5 * w, 0.02 * h)
                    ctx.lineTo(0.93 * w, 0.14 * h)
                    ctx.bezierCurveTo(0.93 * w, 0.48 * h, 0.88 * w, 0.72 * h, 0.5 * w, 0.98 * h)
                    ctx.bezierCurveTo(0.12 * w, 0.72 * h, 0.07 * w, 0.48 * h, 0.07 * w, 0.14 * h)
                    ctx.closePath()
                    const g = ctx.createLinearGradient(0, 0, 0, h)
                    g.addColorStop(0, art.accent)
                    g.addColorStop(1, Qt.darker(art.accent, 1.39))
                    ctx.fillStyle = g
                    ctx.fill()
                    ctx.clip()
                    ctx.fillStyle = Qt.rgba(0, 0, 0, 0.1)
                    ctx.fillRect(0.5 * w, 0, 0.5 * w, h)
                }
                Connections {
                    target: art
                    function onAccentChanged() { shield.requestPaint() }
                }
            }
            LockSymbol {
                anchors.centerIn: parent
                size: 26
                color: "white"
            }
        }

        // 5: your music, organised.
        Item {
            anchors.fill: parent
            visible: art.name === "MusicArt"
            Repeater {
                model: 2
                delegate: Rectangle {
                    id: card
                    required property int index
                    readonly property bool front: index === 1
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 40 + (front ? 0 : 26)
                    width: 252
                    height: 100
                    radius: 18
                    opacity: front ? 1 : 0.5
                    scale: front ? 1 : 0.92
                    color: art.dark ? "#1C1B22" : "white"
                    border.color: art.dim(0.12)
                    Rectangle {
                        visible: card.front
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 58
                        height: 58
                        radius: 12
                        gradient: Gradient {
                            GradientStop { position: 0; color: art.accent }
                            GradientStop { position: 1; color: Qt.darker(art.accent, 1.54) }
                        }
                        Text { anchors.centerIn: parent; text: "♪"; color: "white"; font.pixelSize: 26 }
                    }
                    Column {
                        visible: card.front
                        x: 86
                        y: 22
                        spacing: 8
                        Bar { width: 110; height: 8; color: art.dim(0.3) }
                        Bar { width: 70; height: 7; color: art.dim(0.18) }
                        Rectangle {
                            width: 120
                            height: 4
                            radius: 2
                            color: art.dim(0.16)
                            Rectangle { width: OnboardingArtMotion.musicProgress(art.t); height: 4; radius: 2; color: art.accent }
                        }
                    }
                    Row {
                        visible: card.front
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 24
                        spacing: 3
                        Repeater {
                            model: 4
                            delegate: Rectangle {
                                required property int index
                                anchors.bottom: parent.bottom
                                width: 4
                                radius: 2
                                height: 10 + 22 * (0.5 * Math.sin(2 * Math.PI * art.t + 0.9 * index) + 0.5)
                                color: art.accent
                            }
                        }
                    }
                }
            }
        }

        // 6: make it your default.
        Rectangle {
            anchors.centerIn: parent
            visible: art.name === "DefaultArt"
            width: 224
            height: 172
            radius: 22
            color: art.dark ? "#1C1B22" : "white"
            border.color: art.dim(0.12)
            Globe { x: 20; y: 20; size: 34 }
            Column {
                x: 20
                y: 72
                spacing: 8
                Bar { width: 150; height: 8; color: art.dim(0.3) }
                Bar { width: 110; height: 7; color: art.dim(0.18) }
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 18
                spacing: 10
                Rectangle { width: 78; height: 28; radius: 14; color: art.dim(0.12) }
                Rectangle {
                    width: 78
                    height: 28
                    radius: 14
                    color: art.accent
                    scale: 0.97 + 0.05 * art.pulse
                    Text { anchors.centerIn: parent; text: "✓"; color: "white"; font.pixelSize: 14 }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -4
                        z: -1
                        radius: 18
                        color: art.tint(0.4 * art.pulse * 0.5)
                    }
                }
            }
        }

        // 7: the finale's smile draws itself in the first 55 % of the cycle, then holds.
        Canvas {
            id: smile
            visible: art.name === "SmileArt"
            anchors.fill: parent
            readonly property real p: OnboardingArtMotion.smileProgress(art.t)
            onPChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const w = width, h = height
                const e = OnboardingArtMotion.smileEyes(p)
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
                    pts.push([(1 - u) * (1 - u) * 0.18 * w + 2 * (1 - u) * u * 0.5 * w + u * u * 0.82 * w,
                              (1 - u) * (1 - u) * 0.5 * h + 2 * (1 - u) * u * 1.02 * h + u * u * 0.5 * h])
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
