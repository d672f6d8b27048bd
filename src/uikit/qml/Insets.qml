pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The caption band's height at the top of the window. The band lays every screen out below it;
// only what is drawn in the window's overlay (pop-ups, sheets, dialogs), which spans the whole
// window, keeps this much clear itself.
QtObject {
    readonly property real top: 44
}
