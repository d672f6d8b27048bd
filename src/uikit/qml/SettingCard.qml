pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.Ui

// A flat rounded card holding rows in a column.
Rectangle {
    id: card
    default property alias content: column.data
    property color fill: ScreenTheme.colors.card

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight
    radius: 14
    color: card.fill

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
    }
}
