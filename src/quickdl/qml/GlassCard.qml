pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The quick-download screen's panel: the theme's card with its hairline, and the theme's shadow,
// stronger with the elevation (none at 0).
Item {
    id: card

    default property alias content: holder.data
    property bool dark: false
    property real radius: 16
    property real elevation: 2
    property real padding: 16
    readonly property var theme: ThemeColorService.colorsFor(card.dark)
    property color borderColor: card.theme.outline

    implicitHeight: holder.childrenRect.height + 2 * card.padding
    implicitWidth: holder.childrenRect.width + 2 * card.padding

    Rectangle {
        visible: card.elevation > 0
        anchors.fill: panel
        anchors.topMargin: card.elevation
        anchors.bottomMargin: -card.elevation
        radius: card.radius
        color: card.theme.shadow
        opacity: Math.min(card.elevation / 4, 1)
    }
    Rectangle {
        id: panel
        anchors.fill: parent
        radius: card.radius
        color: card.theme.card
        border.color: card.borderColor
        border.width: 1
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
