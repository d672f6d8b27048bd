pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// A control with a dot 4 below it while on; the dot fades in and out over 220 ms.
Column {
    id: indicator
    property bool on: false
    property color color: ScreenTheme.colors.text
    default property alias content: holder.data
    spacing: 4

    Item {
        id: holder
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 4
        height: 4
        radius: 2
        color: indicator.color
        opacity: indicator.on ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 220 } }
    }
}
