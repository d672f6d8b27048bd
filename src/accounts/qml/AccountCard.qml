pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.Ui

// The rounded card the account screens' rows sit in.
Rectangle {
    id: card
    default property alias rows: column.data
    property bool dark: false

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 8
    radius: 18
    color: ThemeColorService.colorsFor(card.dark).card
    border.width: 1
    border.color: ThemeColorService.colorsFor(card.dark).cardStroke

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 4
        spacing: 0
    }
}
