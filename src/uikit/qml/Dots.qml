pragma ComponentBehavior: Bound
import QtQuick

// The page indicator: the current page a long accent pill, the others short dim ones.
Row {
    id: dots

    property int count: 8
    property int current: 0
    property color accent: "red"
    property bool dark: true

    spacing: 6

    Repeater {
        model: dots.count
        delegate: Rectangle {
            required property int index
            readonly property bool active: index === dots.current
            height: 6
            radius: 3
            width: active ? 24 : 6
            color: active ? dots.accent : (dots.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.14))
            Behavior on width { NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }
            Behavior on color { ColorAnimation { duration: 340; easing.type: Easing.OutCubic } }
        }
    }
}
