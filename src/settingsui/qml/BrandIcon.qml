pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Settings

// One brand glyph ("windows", "telegram", "whatsapp", "x", "youtube").
Text {
    id: icon
    property string brand
    property real size: 20
    readonly property var glyph: SettingsKit.brand(icon.brand)

    text: icon.glyph.text
    font.family: icon.glyph.family
    font.pixelSize: icon.size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    renderType: Text.QtRendering
}
