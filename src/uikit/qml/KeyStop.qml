pragma ComponentBehavior: Bound
import QtQuick

// Makes the item it fills a stop of the keyboard's Tab order, read as a button by its name: it
// takes Tab, shows the keyboard ring round the item, and runs the item's action on Return, Enter
// or Space as a tap does. (A click gives it no focus: the ring shows only for the keyboard.)
Item {
    id: stop
    property string name: ""
    signal activated()

    anchors.fill: parent
    activeFocusOnTab: true
    readonly property bool visualFocus: stop.activeFocus
    Accessible.role: Accessible.Button
    Accessible.name: stop.name
    Accessible.onPressAction: stop.activated()
    Keys.onReturnPressed: stop.activated()
    Keys.onEnterPressed: stop.activated()
    Keys.onSpacePressed: stop.activated()
}
