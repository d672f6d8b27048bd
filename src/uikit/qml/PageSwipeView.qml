pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A swipe view whose page list sizes its hidden highlight with the pages at once. The list makes
// that highlight itself, its range being enforced, and by default resizes it at 400 px a second: a
// row of pages that took a window's width, at start and on every resize, kept the window drawing
// frames for seconds with nothing on screen changing.
//
// Right to left, the pages are put back where the list places them after every new size. On each
// one the swipe view sets its pages' places itself, left to right, and the list then lays the rest
// out from the first page's place, read right to left: every page lay a page's width off, and the
// screen showed none of them (or the one after) until a swipe.
//
// The keyboard's Tab goes through the page shown only: the view itself is no stop (a Tab that gave
// it the focus handed it straight back to the control that had it, and the keys stayed there), and
// the pages beside the shown one, which lie outside the view, take no keys until they slide in.
SwipeView {
    id: view

    // How long the list takes to slide to another page, in ms.
    property int moveDuration: 250

    // (The view starts as a Tab stop whatever its focus policy says.)
    activeFocusOnTab: false
    function keepKeysOnTheShownPage() {
        const list = view.contentItem as ListView
        for (let i = 0; i < view.count; ++i) {
            const page = view.itemAt(i)
            const index = i
            if (page)
                page.enabled = Qt.binding(() => index === view.currentIndex || (list !== null && list.moving))
        }
    }

    Component.onCompleted: {
        const list = view.contentItem as ListView
        if (!list)
            return
        list.highlightResizeDuration = 0
        list.highlightMoveDuration = Qt.binding(() => view.moveDuration)
    }

    // The view sizes and places its pages just after the list has its new size.
    Connections {
        target: view.contentItem
        function onWidthChanged() { Qt.callLater(view.placePages) }
        function onHeightChanged() { Qt.callLater(view.placePages) }
        function onEffectiveLayoutDirectionChanged() { Qt.callLater(view.placePages) }
    }
    onCountChanged: {
        Qt.callLater(view.placePages)
        view.keepKeysOnTheShownPage()
    }

    // Right to left the pages run leftwards from the list's origin, each by its own width; the
    // list lays itself out from there and shows the current page again.
    function placePages() {
        const list = view.contentItem as ListView
        if (!list || list.effectiveLayoutDirection !== Qt.RightToLeft || list.width <= 0)
            return
        let end = 0
        for (let i = 0; i < view.count; ++i) {
            const page = view.itemAt(i)
            if (!page)
                continue
            page.x = end - page.width
            end -= page.width + list.spacing
        }
        list.forceLayout()
        if (!list.moving)
            list.positionViewAtIndex(view.currentIndex, ListView.Beginning)
    }
}
