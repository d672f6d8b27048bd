pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A swipe view whose page list sizes its hidden highlight with the pages at once. The list makes
// that highlight itself, its range being enforced, and by default resizes it at 400 px a second: a
// row of pages that took a window's width, at start and on every resize, kept the window drawing
// frames for seconds with nothing on screen changing.
SwipeView {
    id: view

    Component.onCompleted: {
        if (view.contentItem instanceof ListView)
            (view.contentItem as ListView).highlightResizeDuration = 0
    }
}
