pragma ComponentBehavior: Bound
import QtQuick

// A section heading of the More sheet: upper case, accent colour.
Text {
    property color accent: "#2979FF"
    x: 20
    topPadding: 16
    bottomPadding: 6
    font.pixelSize: 11
    font.bold: true
    font.letterSpacing: 0.8
    font.capitalization: Font.AllUppercase
    color: accent
}
