pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// One caption button: 48 by 44, a white symbol of 17, acts when the pointer is released over it.
Item {
    id: button

    required property string label
    required property string symbol
    signal pressed()

    width: 48
    height: 44
    Accessible.role: Accessible.Button
    Accessible.name: button.label

    Item {
        anchors.centerIn: parent
        width: 17
        height: 17

        Rectangle {
            visible: button.symbol === "minimize"
            anchors.centerIn: parent
            width: 12
            height: 1.5
            color: ScreenTheme.colors.onCaptionBand
        }
        Rectangle {
            visible: button.symbol === "square"
            anchors.centerIn: parent
            width: 11
            height: 11
            color: "transparent"
            border.color: ScreenTheme.colors.onCaptionBand
            border.width: 1.5
            radius: 1.5
        }
        Repeater {
            model: button.symbol === "close" ? [45, -45] : []
            delegate: Rectangle {
                required property var modelData
                anchors.centerIn: parent
                width: 15
                height: 1.5
                color: ScreenTheme.colors.onCaptionBand
                rotation: modelData
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onReleased: if (containsMouse) button.pressed()
        hoverEnabled: true
    }
}
