pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A sub-page's group caption, upper-cased, in the colour its page gives.
Label {
    Layout.fillWidth: true
    Layout.leftMargin: 4
    Layout.bottomMargin: 8
    textFormat: Text.PlainText
    // On the leading side whatever the caption's script (a Latin name in a right-to-left screen).
    horizontalAlignment: Text.AlignLeft
    font.capitalization: Font.AllUppercase
    font.pixelSize: 11
    font.weight: Font.Bold
    font.letterSpacing: 0.8
}
