pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// One glyph of the shared set (PlatformGlyphs.back, PlatformGlyphs.stock("star_border"), …).
Text {
    id: root
    property var glyph
    property real size: 20
    transform: Scale {
        origin.x: root.width / 2
        xScale: root.glyph && root.glyph.pointsAlongText && root.LayoutMirroring.enabled ? -1 : 1
    }

    text: root.glyph ? root.glyph.text : ""
    font.family: root.glyph ? root.glyph.family : ""
    font.pixelSize: root.size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    renderType: Text.QtRendering
}
