pragma ComponentBehavior: Bound
import QtQuick

// The large-screen layout wrapper: shows what it holds unchanged.
Item {
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
