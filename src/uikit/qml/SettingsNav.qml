pragma Singleton
import QtQuick
import QtQuick.Controls
import Corvane.Platform

// Pushing a screen from a settings page: on the navigator the page is on (the app's when it is on
// none), and back when the pushed page asks to leave (leaveRequested or closeRequested).
QtObject {
    function push(from, url, properties) {
        const view = from ? from.StackView.view : null
        if (!view) {
            AppNavigator.push(url, properties || {})
            return null
        }
        const item = view.push(url, properties || {})
        if (!item)
            return null
        const leave = function() {
            if (view.currentItem === item && view.depth > 1)
                view.pop()
        }
        if (item.leaveRequested)
            item.leaveRequested.connect(leave)
        if (item.closeRequested)
            item.closeRequested.connect(leave)
        return item
    }
}
