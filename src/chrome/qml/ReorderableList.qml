pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Chrome

// A list whose entries are reordered by dragging: the menu's quick-action strip, the menu sheet's
// shown tiles and the toolbar customiser's rows. Each delegate places a ReorderGrip where a drag
// may start (a handle, or the whole entry for a hold) and draws itself at shiftOf(index) along the
// list; a drop in another gap emits moveRequested(from, gap), which the owner stores.
ListView {
    id: list
    // One entry's size along the list, without the spacing.
    property real itemExtent: 0
    // Vertical lists that do not scroll on their own take the height of all their entries.
    property bool fitContent: false
    readonly property alias reorder: drag
    readonly property bool dragging: drag.dragging
    signal moveRequested(int from, int to)

    function shiftOf(index) {
        return (drag.dragIndex, drag.offset, drag.count, drag.step, drag.displacement(index))
    }

    implicitHeight: list.fitContent && list.orientation === ListView.Vertical
                    ? Math.max(0, list.count * list.itemExtent + Math.max(0, list.count - 1) * list.spacing) : 0
    interactive: !drag.dragging
    boundsBehavior: Flickable.StopAtBounds

    ReorderableListState {
        id: drag
        count: list.count
        step: list.itemExtent + list.spacing
        onMoveRequested: function(from, to) { list.moveRequested(from, to) }
    }
}
