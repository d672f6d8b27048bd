pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell
import Corvane.Ui

// Finale: a smile in the accent that draws itself in the first 55 % of each cycle and then holds.
Item {
    id: art

    property real t: 0
    property color accent: ThemeColorService.accent
    property real renderScale: 1

    width: 160
    height: 120

    SmilePainter {
        objectName: "smilePainter"
        anchors.fill: parent
        textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
        progress: OnboardingArtMotion.smileProgress(art.t)
        color: art.accent
    }
}
