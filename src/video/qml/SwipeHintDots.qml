pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// A centred row of one dot per page (none when count is 0): the current one wider and white.
Row {
    id: dots
    property int count: 0
    property int current: 0
    spacing: 6

    Repeater {
        model: dots.count
        Rectangle {
            required property int index
            readonly property bool active: index === dots.current
            width: active ? 18 : 6
            height: 6
            radius: 3
            color: active ? ScreenTheme.colors.onVideo : ScreenTheme.colors.onVideoFaint
            Behavior on width { NumberAnimation { duration: 200 } }
            Behavior on color { ColorAnimation { duration: 200 } }
        }
    }
}
