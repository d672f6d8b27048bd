pragma ComponentBehavior: Bound
import QtQuick
import QtQml.Models
import Corvane.Desktop

// The user's key bindings over every screen of the window. A key reaches an activator only after
// the focused control declined it (a text field keeps its own editing keys); holding a key down
// fires once.
Item {
    id: root
    objectName: "browserShortcuts"

    readonly property alias state: layer

    BrowserShortcutsState { id: layer }

    Instantiator {
        model: layer.activators
        delegate: Shortcut {
            required property var modelData
            sequences: [modelData.sequence]
            autoRepeat: false
            context: Qt.WindowShortcut
            onActivated: layer.trigger(modelData.action)
        }
    }
}
