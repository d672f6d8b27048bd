pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell
import Corvane.Ui

// Welcome page: a mock window in front of two faded ghost cards, the app logo breathing on an accent
// glow inside it.
Item {
    id: art

    property real t: 0
    property color accent: ThemeColorService.accent
    property bool dark: true
    property real renderScale: 1
    // The logo artwork for this brightness; when it cannot be loaded a globe in the accent stands in.
    property url logoSource: ScreenTheme.logoFor(art.dark)

    readonly property color fg: ThemeColorService.colorsFor(art.dark).text
    readonly property real logoScale: 0.96 + 0.05 * OnboardingArtMotion.pulse(art.t)

    width: 320
    height: 236

    component Ghost: Rectangle {
        required property bool dark
        required property real dx
        required property real dy
        required property real turn
        readonly property color fg: ThemeColorService.colorsFor(dark).text
        x: (320 - width) / 2 + dx
        y: (236 - height) / 2 + dy
        width: 150
        height: 196
        radius: 20
        opacity: 0.55
        rotation: turn * 180 / Math.PI
        antialiasing: true
        color: ThemeColorService.colorsFor(dark).card
        border.width: 1
        border.color: ThemeColorService.faded(fg, dark ? 0.12 : 0.08)
    }

    Ghost { dark: art.dark; dx: -78; dy: 12; turn: -0.16 }
    Ghost { dark: art.dark; dx: 78; dy: 16; turn: 0.15 }

    ArtFrame {
        id: frame
        anchors.centerIn: parent
        width: 168
        height: 216
        dark: art.dark
        accent: art.accent
        renderScale: art.renderScale

        ArtGlow {
            anchors.centerIn: parent
            width: 118
            height: 118
            textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
            color: ThemeColorService.faded(art.accent, 0.26)
        }

        Item {
            objectName: "heroLogo"
            anchors.centerIn: parent
            width: 62
            height: 62
            scale: art.logoScale

            Image {
                id: logoImage
                anchors.fill: parent
                source: art.logoSource
                sourceSize: Qt.size(62 * art.renderScale, 62 * art.renderScale)
                fillMode: Image.PreserveAspectFit
                smooth: true
                visible: logoImage.status === Image.Ready
            }
            ArtGlyph {
                objectName: "logoFallback"
                anchors.centerIn: parent
                width: 54
                height: 54
                textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                visible: logoImage.status !== Image.Ready
                glyph: ArtGlyph.Globe
                color: art.accent
            }
        }
    }
}
