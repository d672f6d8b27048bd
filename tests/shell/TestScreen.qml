pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// A screen that shows the theme and accessibility values the shell hands to every screen.
Page {
    id: screen
    objectName: "testScreen"

    readonly property color scaffold: Holders.theme.theme.scaffold
    readonly property color accent: ThemeColorService.accent
    readonly property bool dark: Holders.theme.dark

    background: Rectangle { color: screen.scaffold }

    Label {
        objectName: "testLabel"
        y: Insets.top
        text: "Sample"
    }

    Rectangle {
        objectName: "greySwatch"
        x: 100
        y: 200
        width: 40
        height: 40
        color: "#808080"
    }

    TextField {
        objectName: "testField"
        y: 300
        width: 200
        focus: true
    }
}
