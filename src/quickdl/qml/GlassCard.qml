pragma ComponentBehavior: Bound
import QtQuick

// The quick-download screen's frosted panel: a translucent fill in the theme's tone, a faint border
// and a shadow that grows with the elevation (none at 0).
Item {
    id: card

    default property alias content: holder.data
    property bool dark: false
    property real radius: 16
    property real elevation: 2
    property real padding: 16
    property color borderColor: card.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.3)

    implicitHeight: holder.childrenRect.height + 2 * card.padding
    implicitWidth: holder.childrenRect.width + 2 * card.padding

    Rectangle {
        visible: card.elevation > 0
        anchors.fill: panel
        anchors.topMargin: card.elevation
        anchors.bottomMargin: -card.elevation
        radius: card.radius
        color: Qt.rgba(0, 0, 0, Math.min(0.05 * card.elevation, 0.3))
    }
    Rectangle {
        id: panel
        anchors.fill: parent
        radius: card.radius
        color: card.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.72)
        border.color: card.borderColor
        border.width: 1
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
