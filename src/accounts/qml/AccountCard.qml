pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// The rounded card the account screens' rows sit in.
Rectangle {
    id: card
    default property alias rows: column.data
    property bool dark: false

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 8
    radius: 18
    color: card.dark ? "#1C1C1E" : "#FFFFFF"
    border.width: 1
    border.color: card.dark ? "#2C2C2E" : "#E5E5EA"

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 4
        spacing: 0
    }
}
