pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// A round, dark, half-transparent page arrow with a white chevron.
Rectangle {
    id: arrow
    property bool pointsLeft: true
    signal clicked()

    width: 44
    height: 44
    radius: 22
    color: ScreenTheme.colors.videoScrim

    VideoIcon {
        anchors.centerIn: parent
        codePoint: arrow.pointsLeft ? 0xe5cb : 0xe5cc // chevron_left, chevron_right
        size: 30
    }
    MouseArea {
        anchors.fill: parent
        onClicked: arrow.clicked()
    }
}
