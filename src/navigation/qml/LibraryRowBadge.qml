pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The identity mark of a bookmark or history row: the domain's initial on its colour.
Rectangle {
    id: badge
    property string initial: ""
    property color tint: ScreenTheme.colors.textSecondary
    property bool filled: false
    property real fontSize: 18

    color: badge.filled ? badge.tint : Qt.alpha(badge.tint, 0.15)
    Text {
        anchors.centerIn: parent
        text: badge.initial
        textFormat: Text.PlainText
        font.pixelSize: badge.fontSize
        font.bold: true
        color: badge.filled ? ThemeColorService.textOn(badge.tint) : badge.tint
    }
}
