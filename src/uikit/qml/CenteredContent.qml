pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// Centres its content to maxWidth on tablet-sized windows; full width otherwise.
Item {
    id: centered

    default property alias content: holder.data
    property real maxWidth: 760
    readonly property bool wide: Responsive.isTablet(Window.width, Window.height)

    Item {
        id: holder
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: centered.wide ? Math.min(centered.width, centered.maxWidth) : centered.width
    }
}
