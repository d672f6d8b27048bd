pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Corvane.Shell
import Corvane.Ui

// Music page: a music card over a faded second one, with its progress and equaliser moving to the beat.
Item {
    id: art

    property real t: 0
    property color accent: ThemeColorService.accent
    property bool dark: true
    property real renderScale: 1

    readonly property color fg: ThemeColorService.colorsFor(art.dark).text

    function ink(alpha: real): color {
        return ThemeColorService.faded(art.fg, art.dark ? alpha : alpha * 0.75)
    }

    width: 280
    height: 210

    component Card: Rectangle {
        required property bool dark
        readonly property color fg: ThemeColorService.colorsFor(dark).text
        width: 252
        height: 100
        radius: 18
        color: ThemeColorService.colorsFor(dark).card
        border.width: 1
        border.color: ThemeColorService.faded(fg, dark ? 0.1 : 0.07)
    }

    Card {
        dark: art.dark
        x: (art.width - width) / 2
        y: front.y + 26
        opacity: 0.5
        scale: 0.92
    }

    RectangularGlow {
        anchors.fill: front
        anchors.topMargin: 10
        anchors.bottomMargin: -6
        glowRadius: 14
        cornerRadius: front.radius + glowRadius
        color: ThemeColorService.faded(ScreenTheme.colors.shadow, art.dark ? 0.5 : 0.12)
    }

    Card {
        id: front
        dark: art.dark
        x: (art.width - width) / 2
        y: (art.height - height - 26) / 2

        Rectangle {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 58
            height: 58
            radius: 12
            gradient: Gradient {
                GradientStop { position: 0; color: art.accent }
                GradientStop { position: 1; color: OnboardingArtMotion.darkened(art.accent, 0.35) }
            }
            ArtGlyph {
                anchors.centerIn: parent
                width: 28
                height: 28
                textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                glyph: ArtGlyph.MusicNote
                color: ThemeColorService.onAccent
            }
        }

        ArtBar { x: 88; y: 27; width: 104; height: 9; color: art.ink(0.42) }
        ArtBar { x: 88; y: 43; width: 66; height: 7; color: art.ink(0.22) }

        Rectangle {
            x: 88
            y: 66
            width: 120
            height: 4
            radius: 2
            color: art.ink(0.14)
            Rectangle {
                objectName: "musicProgress"
                width: OnboardingArtMotion.musicProgress(art.t)
                height: parent.height
                radius: 2
                color: art.accent
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 70 - 32
            height: 32
            spacing: 4
            Repeater {
                model: 4
                delegate: Item {
                    id: slot
                    required property int index
                    width: 4
                    height: 32
                    Rectangle {
                        objectName: "equaliserBar" + slot.index
                        anchors.bottom: parent.bottom
                        width: 4
                        height: OnboardingArtMotion.equaliserBarHeight(art.t, slot.index)
                        radius: 2
                        color: art.accent
                    }
                }
            }
        }
    }
}
