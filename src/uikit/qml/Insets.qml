pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The insets every screen keeps clear: the caption band at the top of the window.
QtObject {
    readonly property real top: 44
}
