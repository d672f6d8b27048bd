pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// One stock icon by its name ("shield_outlined", "key_rounded").
Text {
    id: icon
    property string name
    property real size: 20
    readonly property var glyph: SettingsStyle.glyph(icon.name)
    transform: Scale {
        origin.x: icon.width / 2
        xScale: icon.glyph.pointsAlongText && icon.LayoutMirroring.enabled ? -1 : 1
    }

    text: icon.glyph.text
    font.family: icon.glyph.family
    font.pixelSize: icon.size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    renderType: Text.QtRendering
}
