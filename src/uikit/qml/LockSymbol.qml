pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// A padlock (or a PIN keypad) drawn from simple shapes.
Item {
    id: symbol

    property real size: 42
    property color color: ScreenTheme.colors.text
    property bool pin: false

    width: symbol.size
    height: symbol.size

    Rectangle {
        visible: !symbol.pin
        anchors.horizontalCenter: parent.horizontalCenter
        y: symbol.size * 0.08
        width: symbol.size * 0.46
        height: symbol.size * 0.5
        radius: width / 2
        color: "transparent"
        border.color: symbol.color
        border.width: symbol.size * 0.09
    }
    Rectangle {
        visible: !symbol.pin
        anchors.horizontalCenter: parent.horizontalCenter
        y: symbol.size * 0.42
        width: symbol.size * 0.7
        height: symbol.size * 0.5
        radius: symbol.size * 0.1
        color: symbol.color
    }
    Grid {
        visible: symbol.pin
        anchors.centerIn: parent
        columns: 3
        spacing: symbol.size * 0.1
        Repeater {
            model: 9
            delegate: Rectangle {
                width: symbol.size * 0.2
                height: width
                radius: width / 2
                color: symbol.color
            }
        }
    }
}
