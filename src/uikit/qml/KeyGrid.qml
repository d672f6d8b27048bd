pragma ComponentBehavior: Bound
import QtQuick

// A grid of the user's things that the keyboard enters once: its one stop of the Tab order is its
// current tile, however many tiles it has (a tile scrolled away, which the grid has not made, is
// still reached), and the arrows move between the tiles, in the reading direction of the language.
// A tile is a stop only while it is current: bind its focus policy to GridView.isCurrentItem and
// hand its arrow keys to keyMoved(). A tile whose stop is an item inside it names that item as its
// keyStop.
GridView {
    id: grid

    // Tiles in one row of the grid, as many as its cells fit.
    readonly property int columns: Math.max(1, Math.floor(grid.width / Math.max(1, grid.cellWidth)))

    function moveCurrent(step) {
        const next = Math.max(0, Math.min(grid.count - 1, grid.currentIndex + step))
        if (next === grid.currentIndex)
            return
        // The keyboard moves before the stop does (an item cannot stop being a stop while it holds
        // the keyboard), and again after it, as the view hands its focus to its current item.
        grid.positionViewAtIndex(next, GridView.Contain)
        const tile = grid.itemAtIndex(next)
        const stop = tile ? (tile.keyStop ? tile.keyStop : tile) : null
        if (stop)
            stop.forceActiveFocus(Qt.TabFocusReason)
        grid.currentIndex = next
        if (stop)
            stop.forceActiveFocus(Qt.TabFocusReason)
    }

    // Left and Right go back and on along a row as the language reads, Up and Down a row at a time.
    function keyMoved(event) {
        const ahead = grid.effectiveLayoutDirection === Qt.RightToLeft ? Qt.Key_Left : Qt.Key_Right
        const back = ahead === Qt.Key_Right ? Qt.Key_Left : Qt.Key_Right
        if (event.key === ahead)
            grid.moveCurrent(1)
        else if (event.key === back)
            grid.moveCurrent(-1)
        else if (event.key === Qt.Key_Down)
            grid.moveCurrent(grid.columns)
        else if (event.key === Qt.Key_Up)
            grid.moveCurrent(-grid.columns)
        else
            return
        event.accepted = true
    }

    // A grid filled after it was made has no current tile until one is chosen: the first is.
    onCountChanged: if (grid.currentIndex < 0 && grid.count > 0) grid.currentIndex = 0
    // The grid moves the keyboard itself; its own key handling would move the current tile twice.
    keyNavigationEnabled: false
}
