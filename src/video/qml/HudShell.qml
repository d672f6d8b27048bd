pragma ComponentBehavior: Bound
import QtQuick

// The box every gesture HUD sits in: black at 72 %, rounded, a thin light border, sized to its content.
Rectangle {
    id: shell
    default property alias content: box.data

    implicitWidth: box.childrenRect.width + 32
    implicitHeight: box.childrenRect.height + 24
    width: implicitWidth
    height: implicitHeight
    radius: 16
    color: Qt.rgba(0, 0, 0, 0.72)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.12)

    Item {
        id: box
        x: 16
        y: 12
        width: childrenRect.width
        height: childrenRect.height
    }
}
