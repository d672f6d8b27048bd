pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// Applies the app's text size, bold text and high contrast to every screen below it. Controls
// inherit the scaled, possibly bold font; a text with its own size multiplies it by
// AccessibilityService.effectiveTextScale. High contrast draws everything below through the colour
// matrix.
Control {
    id: scope

    default property alias content: holder.data
    // The platform's own bold-text request.
    property bool systemBoldText: false
    readonly property real baseTextSize: 14

    padding: 0
    font.pixelSize: Math.round(scope.baseTextSize * AccessibilityService.effectiveTextScale)
    font.bold: AccessibilityService.boldText || scope.systemBoldText

    contentItem: Item {
        id: holder
        objectName: "accessibilityScope"
        layer.enabled: AccessibilityService.highContrast
        layer.effect: ShaderEffect {
            fragmentShader: "qrc:/Corvane/Ui/shaders/highcontrast.frag.qsb"
        }
    }
}
