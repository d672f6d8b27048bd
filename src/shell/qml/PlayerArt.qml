pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Corvane.Shell
import Corvane.Ui

// Video page: a mock window with a video, its progress running with the beat and the player's
// controls, and a mini player at the corner.
Item {
    id: art

    property real t: 0
    property color accent: ThemeColorService.accent
    property bool dark: true
    property real renderScale: 1

    readonly property color fg: ThemeColorService.colorsFor(art.dark).text
    readonly property real progressWidth: OnboardingArtMotion.playerProgress(art.t)

    function ink(alpha: real): color {
        return ThemeColorService.faded(art.fg, art.dark ? alpha : alpha * 0.75)
    }

    width: 280
    height: 224

    ArtFrame {
        x: 0
        y: 0
        width: 250
        height: 210
        dark: art.dark
        accent: art.accent
        renderScale: art.renderScale

        Item {
            id: video
            width: parent.width
            height: 92
            Rectangle {
                id: videoMask
                anchors.fill: parent
                radius: 12
                visible: false
            }
            LinearGradient {
                anchors.fill: parent
                source: videoMask
                start: Qt.point(0, 0)
                end: Qt.point(video.width, video.height)
                gradient: Gradient {
                    GradientStop { position: 0; color: ThemeColorService.faded(art.accent, 0.9) }
                    GradientStop { position: 1; color: art.ink(0.16) }
                }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 36
                radius: 18
                color: ScreenTheme.colors.onVideo
                ArtGlyph {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 1
                    width: 20
                    height: 20
                    textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                    glyph: ArtGlyph.Play
                    color: art.accent
                }
            }
        }

        Item {
            y: 101
            width: 228
            height: 9
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 4
                radius: 2
                color: art.ink(0.14)
            }
            Rectangle {
                objectName: "videoProgress"
                anchors.verticalCenter: parent.verticalCenter
                width: art.progressWidth
                height: 4
                radius: 2
                color: art.accent
            }
            Rectangle {
                x: art.progressWidth - width / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 9
                height: 9
                radius: 4.5
                color: art.accent
            }
        }

        Item {
            y: 118
            width: parent.width
            height: 16
            ArtBar { anchors.verticalCenter: parent.verticalCenter; width: 90; height: 8; color: art.ink(0.3) }
            Row {
                anchors.right: parent.right
                spacing: 10
                ArtGlyph {
                    width: 16
                    height: 16
                    textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                    glyph: ArtGlyph.MusicNote
                    color: art.accent
                }
                ArtGlyph {
                    width: 16
                    height: 16
                    textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                    glyph: ArtGlyph.Subtitles
                    color: art.accent
                }
            }
        }
    }

    RectangularGlow {
        anchors.fill: mini
        anchors.topMargin: 6
        anchors.bottomMargin: -4
        glowRadius: 8
        cornerRadius: mini.radius + glowRadius
        color: ThemeColorService.faded(ScreenTheme.colors.shadow, art.dark ? 0.5 : 0.12)
    }
    Rectangle {
        id: mini
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 66
        height: 42
        radius: 10
        color: ThemeColorService.colorsFor(art.dark).card
        border.width: 1.5
        border.color: art.accent
        ArtGlyph {
            anchors.centerIn: parent
            width: 18
            height: 18
            textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
            glyph: ArtGlyph.Play
            color: art.accent
        }
    }
}
