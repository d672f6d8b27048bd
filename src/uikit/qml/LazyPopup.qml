pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T

// A popup made the first time it is asked for. A screen declares its sheets, menus and dialogs in
// one of these instead of on their own: a closed popup still makes every control inside it, and the
// start screen and the browser page together made some two thousand objects at each start for
// popups nobody had opened. Once made, the popup stays, so it opens again as it was left.
Item {
    id: lazy

    // The popup. It is made inside the item this one is declared in, so it is placed, sized and
    // parented as if it were declared there itself.
    default property Component popup
    // The popup once made; null before.
    readonly property T.Popup item: lazy.made
    // Whether the popup shows; one not made yet does not.
    readonly property bool shown: lazy.made !== null && lazy.made.visible

    property T.Popup made: null

    // The popup, made now if it was not yet; null when it cannot be made.
    function ensure(): T.Popup {
        if (lazy.made === null && lazy.popup !== null) {
            const made = lazy.popup.createObject(lazy.parent)
            if (made instanceof T.Popup)
                lazy.made = made
            else if (made)
                made.destroy()
        }
        return lazy.made
    }
    function open() {
        const popup = lazy.ensure()
        if (popup)
            popup.open()
    }
    function close() {
        if (lazy.made)
            lazy.made.close()
    }

    visible: false
    width: 0
    height: 0
}
