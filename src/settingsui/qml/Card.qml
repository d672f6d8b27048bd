pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.Ui

// A rounded card with a soft shadow, holding rows in a column.
Item {
    id: card
    default property alias content: column.data
    property bool dark: false
    property color fill: ThemeColorService.colorsFor(card.dark).card

    Layout.fillWidth: true
    Layout.bottomMargin: 4
    implicitHeight: column.implicitHeight

    // The shadow: black at 15 % (dark) or 5 % (light), 2 down, blurred by a few rings.
    Repeater {
        model: 4
        delegate: Rectangle {
            required property int index
            x: -index
            y: 2 - index
            width: card.width + 2 * index
            height: card.height + 2 * index
            radius: 14 + index
            color: "transparent"
            border.width: 1
            border.color: ThemeColorService.faded(ScreenTheme.colors.shadow, (card.dark ? 0.15 : 0.05) * (4 - index) / 6)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: card.fill
    }
    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0
    }
}
