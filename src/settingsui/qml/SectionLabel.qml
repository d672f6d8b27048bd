pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui

// The hub's section caption, upper-cased.
Label {
    Layout.fillWidth: true
    Layout.leftMargin: 4
    Layout.bottomMargin: 8
    textFormat: Text.PlainText
    font.capitalization: Font.AllUppercase
    font.pixelSize: 11
    font.weight: Font.Bold
    font.letterSpacing: 0.6
    color: OsselColors.textSecondary(Holders.theme ? Holders.theme.dark : false)
}
