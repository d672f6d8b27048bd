pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The page indicator: the current page a long accent pill, the others short dim ones.
Row {
    id: dots

    property int count: 8
    property int current: 0
    property color accent: ThemeColorService.accent
    property bool dark: true

    spacing: 6

    Repeater {
        model: dots.count
        delegate: Rectangle {
            required property int index
            readonly property bool active: index === dots.current
            objectName: "pageDot"
            height: 6
            radius: 3
            width: active ? 24 : 6
            color: active ? dots.accent : ThemeColorService.colorsFor(dots.dark).pageDot
            Behavior on width { NumberAnimation { duration: 340; easing.type: Easing.OutCubic } }
            Behavior on color { ColorAnimation { duration: 340; easing.type: Easing.OutCubic } }
        }
    }
}
