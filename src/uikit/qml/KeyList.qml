pragma ComponentBehavior: Bound
import QtQuick

// A list of the user's things that the keyboard enters once: its one stop of the Tab order is its
// current row, however many rows it has (a row scrolled away, which the list has not made, is still
// reached), and Up and Down move between the rows. A row is a stop only while it is current: bind
// its focus policy to ListView.isCurrentItem and hand Up and Down to moveCurrent(). A row whose
// stop is an item inside it names that item as its keyStop.
ListView {
    id: list

    function moveCurrent(step) {
        const next = Math.max(0, Math.min(list.count - 1, list.currentIndex + step))
        if (next === list.currentIndex)
            return
        // The keyboard moves before the stop does (an item cannot stop being a stop while it holds
        // the keyboard), and again after it, as the view hands its focus to its current item.
        list.positionViewAtIndex(next, ListView.Contain)
        const row = list.itemAtIndex(next)
        const stop = row ? (row.keyStop ? row.keyStop : row) : null
        if (stop)
            stop.forceActiveFocus(Qt.TabFocusReason)
        list.currentIndex = next
        if (stop)
            stop.forceActiveFocus(Qt.TabFocusReason)
    }

    // A list filled after it was made has no current row until one is chosen: the first is.
    onCountChanged: if (list.currentIndex < 0 && list.count > 0) list.currentIndex = 0
}
