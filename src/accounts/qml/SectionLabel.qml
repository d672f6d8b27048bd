pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// A section heading above a card of the account page.
Label {
    property color labelColor: ScreenTheme.colors.textSecondary

    color: labelColor
    font.pixelSize: 13
    font.bold: true
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.6
    textFormat: Text.PlainText
    topPadding: 18
    bottomPadding: 8
    leftPadding: 4
}
