pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.Ui

// A hairline between two rows of a card, starting under the text column.
Item {
    id: divider
    property bool dark: false

    Layout.fillWidth: true
    implicitHeight: 1

    Rectangle {
        anchors.left: parent.left
        anchors.leftMargin: 61
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 0.4
        color: ThemeColorService.colorsFor(divider.dark).hairline
    }
}
