pragma ComponentBehavior: Bound
import QtQuick

// One icon of the rounded Material set (the outlined one when outlined), by its code point.
Text {
    id: icon
    property int codePoint: 0
    property bool outlined: false
    property real size: 24

    text: String.fromCodePoint(icon.codePoint)
    font.family: icon.outlined ? "Material Icons Outlined" : "Material Icons Round"
    font.pixelSize: icon.size
    color: "white"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    renderType: Text.QtRendering
}
