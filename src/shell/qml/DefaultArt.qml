pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Corvane.Shell
import Corvane.Ui

// Default-browser page: the system's confirmation dialog, its confirm pill glowing and breathing.
Item {
    id: art

    property real t: 0
    property color accent: ThemeColorService.accent
    property bool dark: true
    property real renderScale: 1
    // The logo artwork for this brightness; when it cannot be loaded a globe in the accent stands in.
    property url logoSource: ScreenTheme.logoFor(art.dark)

    readonly property color fg: ThemeColorService.colorsFor(art.dark).text
    readonly property real pulse: OnboardingArtMotion.pulse(art.t)

    function ink(alpha: real): color {
        return ThemeColorService.faded(art.fg, art.dark ? alpha : alpha * 0.75)
    }

    width: 260
    height: 210

    RectangularGlow {
        anchors.fill: dialog
        anchors.topMargin: 10
        anchors.bottomMargin: -6
        glowRadius: 14
        cornerRadius: dialog.radius + glowRadius
        color: ThemeColorService.faded(ScreenTheme.colors.shadow, art.dark ? 0.55 : 0.14)
    }

    Rectangle {
        id: dialog
        anchors.centerIn: parent
        width: 224
        height: 172
        radius: 22
        color: ThemeColorService.colorsFor(art.dark).card
        border.width: 1
        border.color: art.ink(0.12)

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            width: 38
            height: 38
            Image {
                id: logoImage
                anchors.fill: parent
                source: art.logoSource
                sourceSize: Qt.size(38 * art.renderScale, 38 * art.renderScale)
                fillMode: Image.PreserveAspectFit
                smooth: true
                visible: logoImage.status === Image.Ready
            }
            ArtGlyph {
                objectName: "logoFallback"
                anchors.centerIn: parent
                width: 34
                height: 34
                textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                visible: logoImage.status !== Image.Ready
                glyph: ArtGlyph.Globe
                color: art.accent
            }
        }

        ArtBar { anchors.horizontalCenter: parent.horizontalCenter; y: 72; width: 150; height: 10; color: art.ink(0.4) }
        ArtBar { anchors.horizontalCenter: parent.horizontalCenter; y: 90; width: 110; height: 8; color: art.ink(0.22) }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            spacing: 12
            Rectangle {
                width: 78
                height: 28
                radius: 14
                color: art.ink(0.1)
            }
            Item {
                width: 78
                height: 28
                RectangularGlow {
                    anchors.fill: confirm
                    glowRadius: 7
                    cornerRadius: confirm.radius + glowRadius
                    scale: confirm.scale
                    color: ThemeColorService.faded(art.accent, 0.4 * art.pulse)
                }
                Rectangle {
                    id: confirm
                    objectName: "confirmPill"
                    anchors.fill: parent
                    radius: 14
                    scale: 0.97 + 0.05 * art.pulse
                    color: art.accent
                    ArtGlyph {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                        glyph: ArtGlyph.Check
                        color: ThemeColorService.onAccent
                    }
                }
            }
        }
    }
}
