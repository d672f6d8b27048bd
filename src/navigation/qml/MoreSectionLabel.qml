pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// A section heading of the More sheet: upper case, accent colour.
Text {
    property color accent: ScreenTheme.accentText
    // Its inset from the leading edge, on the right when the sheet reads right to left.
    anchors.left: parent ? parent.left : undefined
    anchors.leftMargin: 20
    topPadding: 16
    bottomPadding: 6
    font.pixelSize: 11
    font.bold: true
    font.letterSpacing: 0.8
    font.capitalization: Font.AllUppercase
    color: accent
}
