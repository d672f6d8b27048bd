pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The box every gesture HUD sits in: black at 72 %, rounded, a thin light border, sized to its content.
Rectangle {
    id: shell
    default property alias content: box.data

    implicitWidth: box.childrenRect.width + 32
    implicitHeight: box.childrenRect.height + 24
    width: implicitWidth
    height: implicitHeight
    radius: 16
    color: ScreenTheme.colors.videoShade
    border.width: 1
    border.color: ScreenTheme.colors.videoTrack

    Item {
        id: box
        x: 16
        y: 12
        width: childrenRect.width
        height: childrenRect.height
    }
}
