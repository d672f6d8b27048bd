pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T

// A popup made the first time it is asked for. A screen declares its sheets, menus and dialogs in
// one of these instead of on their own: a closed popup still makes every control inside it, and the
// start screen and the browser page together made some two thousand objects at each start for
// popups nobody had opened. Once made, the popup stays, so it opens again as it was left.
//
// A popup that is a file of its own is named by source: its type, and every type it uses, is then
// read and compiled only when it is first opened, not with the screen that declares it.
Item {
    id: lazy

    // The popup. It is made inside the item this one is declared in, so it is placed, sized and
    // parented as if it were declared there itself.
    default property Component popup
    // Or the file of the popup, with the initial properties to make it with (bindings made with
    // Qt.binding stay bindings); created is emitted once it is made, to connect its signals.
    property url source
    property var properties: ({})
    signal created(T.Popup popup)
    // The popup once made; null before.
    readonly property T.Popup item: lazy.made
    // Whether the popup shows; one not made yet does not.
    readonly property bool shown: lazy.made !== null && lazy.made.visible

    property T.Popup made: null

    // The popup, made now if it was not yet; null when it cannot be made.
    function ensure(): T.Popup {
        if (lazy.made === null) {
            let component = lazy.popup
            if (component === null && lazy.source.toString() !== "") {
                component = Qt.createComponent(lazy.source)
                if (component.status !== Component.Ready) {
                    console.warn(component.errorString())
                    return null
                }
            }
            if (component === null)
                return null
            const made = component.createObject(lazy.parent, lazy.properties)
            if (made instanceof T.Popup) {
                lazy.made = made
                lazy.created(made)
            } else if (made) {
                made.destroy()
            }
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
