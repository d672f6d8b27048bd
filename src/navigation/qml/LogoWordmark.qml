pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The app logo in a glowing circle above the product name, set in two runs: the first filled with
// the accent, the second as an outlined contour.
Column {
    id: mark
    objectName: "logoWordmark"
    property bool dark: true
    readonly property var theme: mark.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property color accent: ThemeColorService.accent
    spacing: 10

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 68
        height: 68
        RoundedGlow {
            anchors.fill: parent
            glowRadius: 20
            spread: 0.15
            cornerRadius: 34 + glowRadius
            color: Qt.alpha(mark.accent, 0.4)
        }
        Image {
            objectName: "logoWordmarkLogo"
            anchors.fill: parent
            source: ScreenTheme.logoFor(mark.dark)
            fillMode: Image.PreserveAspectCrop
            layer.enabled: true
            layer.effect: RoundedMask { radius: 34 }
        }
    }

    // The name reads as written in every language.
    Row {
        objectName: "logoWordmarkName"
        anchors.horizontalCenter: parent.horizontalCenter
        LayoutMirroring.enabled: false
        Text {
            text: "Cor"
            font.pixelSize: 38
            font.weight: Font.ExtraBold
            font.letterSpacing: -1.5
            color: mark.accent
        }
        Text {
            text: "vane"
            font.pixelSize: 38
            font.weight: Font.ExtraBold
            font.letterSpacing: -1.5
            color: mark.theme.background
            style: Text.Outline
            styleColor: mark.theme.text
        }
    }
}
