pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Chrome

// Where a drag of a ReorderableList entry starts: at once on a press (a handle), or after a hold
// (a whole strip button, which a short tap still activates).
MouseArea {
    id: grip
    required property ReorderableList list
    required property int index
    property bool startOnHold: false
    readonly property bool held: grip.list.reorder.dragIndex === grip.index
    signal tapped()
    // A hold released without moving the entry to another place.
    signal heldInPlace()

    property real pressedAt: 0

    function along(mouse) {
        const p = grip.mapToItem(null, mouse.x, mouse.y)
        return grip.list.orientation === ListView.Horizontal ? p.x : p.y
    }

    preventStealing: true
    pressAndHoldInterval: 450
    cursorShape: grip.startOnHold ? Qt.ArrowCursor : (grip.pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor)

    onPressed: function(mouse) {
        grip.pressedAt = grip.along(mouse)
        if (!grip.startOnHold)
            grip.list.reorder.begin(grip.index)
    }
    onPressAndHold: {
        if (grip.startOnHold)
            grip.list.reorder.begin(grip.index)
    }
    onPositionChanged: function(mouse) {
        if (grip.held)
            grip.list.reorder.dragTo(grip.along(mouse) - grip.pressedAt)
    }
    onReleased: {
        if (!grip.held)
            return
        const hold = grip.startOnHold
        if (!grip.list.reorder.finish() && hold)
            grip.heldInPlace()
    }
    onClicked: grip.tapped()
    onCanceled: {
        if (grip.held)
            grip.list.reorder.cancel()
    }
}
