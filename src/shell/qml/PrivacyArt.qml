pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell
import Corvane.Ui

// Privacy page: a mock window with the accent shield and its lock; a ring spreads from it and fades
// once per beat.
Item {
    id: art

    property real t: 0
    property color accent: ThemeColorService.accent
    property bool dark: true
    property real renderScale: 1

    width: 240
    height: 232

    ArtFrame {
        anchors.fill: parent
        dark: art.dark
        accent: art.accent
        renderScale: art.renderScale

        Rectangle {
            objectName: "privacyRing"
            anchors.centerIn: parent
            width: OnboardingArtMotion.ringDiameter(art.t)
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 1.5
            border.color: ThemeColorService.faded(art.accent, OnboardingArtMotion.ringAlpha(art.t))
        }
        AccentShieldMark {
            id: shield
            anchors.centerIn: parent
            width: 84
            height: 92
            textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
            accent: art.accent
        }
        ArtGlyph {
            anchors.centerIn: shield
            anchors.verticalCenterOffset: -3
            width: 26
            height: 26
            textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
            glyph: ArtGlyph.Lock
            color: ThemeColorService.onAccent
        }
    }
}
