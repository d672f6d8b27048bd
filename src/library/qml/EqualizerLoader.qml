pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The audio busy indicator: four rounded bars rising and falling like an equaliser, each 0.9 rad
// behind the one on its left, between 30 % and 100 % of the size. The row is exactly size wide.
Item {
    id: loader
    property color color: ScreenTheme.colors.text
    property real size: 26
    // The animation's phase, 0 to 1 over 950 ms, restarting from 0.
    property real t: 0
    property alias running: cycle.running

    implicitWidth: loader.size
    implicitHeight: loader.size

    NumberAnimation on t {
        id: cycle
        from: 0
        to: 1
        duration: 950
        loops: Animation.Infinite
        running: loader.visible
    }

    Row {
        anchors.centerIn: parent
        Repeater {
            model: 4
            delegate: Item {
                id: slot
                required property int index
                width: loader.size * 0.25
                height: loader.size
                Rectangle {
                    objectName: "equalizerBar" + slot.index
                    anchors.centerIn: parent
                    width: loader.size * 0.15
                    height: loader.size * (0.3 + 0.7 * (Math.sin(2 * Math.PI * loader.t + 0.9 * slot.index) + 1) / 2)
                    radius: loader.size * 0.15
                    color: loader.color
                }
            }
        }
    }
}
