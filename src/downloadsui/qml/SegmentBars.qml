pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// One thin bar per transfer segment, filled by its percentage.
Row {
    id: bars
    required property var segments
    readonly property int segmentCount: bars.segments ? bars.segments.length : 0
    spacing: 2
    height: 3
    Repeater {
        model: bars.segmentCount
        delegate: Rectangle {
            id: bar
            required property int index
            readonly property real value: Math.max(0, Math.min(100, Number(bars.segments[bar.index])))
            width: (bars.width - bars.spacing * Math.max(0, bars.segmentCount - 1)) / Math.max(1, bars.segmentCount)
            height: 3
            radius: 1.5
            color: ScreenTheme.colors.inactiveMark
            Rectangle {
                width: bar.width * bar.value / 100
                height: bar.height
                radius: 1.5
                color: ThemeColorService.faded(ScreenTheme.colors.warning, 0.85)
            }
        }
    }
}
