pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// A platform's glyph: a code point of the brands font, else a stock rounded icon by name.
Text {
    id: icon
    property string glyph
    property string iconName
    property real size: 24
    readonly property var stock: icon.glyph === "" ? PlatformGlyphs.stock(icon.iconName) : null
    text: icon.glyph !== "" ? icon.glyph : (icon.stock ? icon.stock.text : "")
    font.family: icon.glyph !== "" ? PlatformGlyphs.brandsFont() : (icon.stock ? icon.stock.family : "")
    font.pixelSize: icon.size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
}
