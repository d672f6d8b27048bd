pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// One icon of the rounded Material set (the outlined one when outlined), by its code point. An
// arrow or chevron along the reading direction turns round in a right-to-left layout.
Text {
    id: icon
    property int codePoint: 0
    property bool outlined: false
    property real size: 24
    transform: Scale {
        origin.x: icon.width / 2
        xScale: PlatformGlyphs.pointsAlongText(icon.codePoint) && icon.LayoutMirroring.enabled ? -1 : 1
    }

    text: String.fromCodePoint(icon.codePoint)
    font.family: icon.outlined ? "Material Icons Outlined" : "Material Icons Round"
    font.pixelSize: icon.size
    color: ScreenTheme.colors.onVideo
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    renderType: Text.QtRendering
}
