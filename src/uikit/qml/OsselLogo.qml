pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The product's logo mark: a glossy sphere in the current accent with two soft light blobs drifting
// inside it. The assistant shows it as its avatar and busy indicator, the settings hub on its card.
// Switching `animate` off puts every phase back to 0, so a still logo always rests the same way.
// The drift runs only while the logo is seen: a hidden one (a closed sheet's, a hidden orb's)
// would otherwise keep the window drawing frames with nothing on screen changing.
Item {
    id: logo

    property real size: 36
    property bool animate: false
    property bool glow: false

    // The three controllers' values, 0..1.
    property real waveA: 0
    property real waveB: 0
    property real halo: 0
    readonly property bool moving: logo.animate && logo.visible

    implicitWidth: logo.size
    implicitHeight: logo.size
    width: logo.size
    height: logo.size

    onAnimateChanged: {
        if (!logo.animate) {
            waveAAnimation.stop()
            waveBAnimation.stop()
            haloAnimation.stop()
            logo.waveA = 0
            logo.waveB = 0
            logo.halo = 0
        }
    }

    NumberAnimation on waveA {
        id: waveAAnimation
        objectName: "osselLogoWaveA"
        from: 0
        to: 1
        duration: 4200
        loops: Animation.Infinite
        running: logo.moving
    }
    NumberAnimation on waveB {
        id: waveBAnimation
        objectName: "osselLogoWaveB"
        from: 0
        to: 1
        duration: 5700
        loops: Animation.Infinite
        running: logo.moving
    }
    SequentialAnimation on halo {
        id: haloAnimation
        objectName: "osselLogoHalo"
        loops: Animation.Infinite
        running: logo.moving
        NumberAnimation { from: 0; to: 1; duration: 2200 }
        NumberAnimation { from: 1; to: 0; duration: 2200 }
    }

    OsselWavePainter {
        id: painter
        objectName: "osselWavePainter"
        anchors.centerIn: parent
        width: logo.size * (1 + 2 * painter.bleed)
        height: width
        phaseA: logo.waveA * 2 * Math.PI
        phaseB: logo.waveB * 2 * Math.PI
        halo: logo.halo
        animate: logo.animate
        glow: logo.glow
        accent: ThemeColorService.accent
        accentLight: ThemeColorService.accentLight
        onAccent: ThemeColorService.onAccent
    }
}
