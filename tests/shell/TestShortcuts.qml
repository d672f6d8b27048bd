pragma ComponentBehavior: Bound
import QtQuick

// A shortcut host for the lock test.
Item {
    objectName: "testShortcuts"
    Shortcut {
        sequence: "Ctrl+K"
    }
}
