pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Chrome
import Corvane.Ui

// The thin line that shows how far the active tab's page has loaded.
Item {
    id: root
    property real progress: 0
    property bool dark: false
    property bool largeScreen: Math.min(Screen.width, Screen.height) >= 600
    property bool reduceMotion: false

    implicitHeight: 4
    Accessible.role: Accessible.ProgressBar
    Accessible.name: indicator.accessibleValue

    BrowserLoadingIndicatorState {
        id: indicator
        progress: root.progress
        largeScreen: root.largeScreen
        reduceMotion: root.reduceMotion
    }

    readonly property color accent: ThemeColorService.accent
    readonly property color accentLight: ThemeColorService.accentLight

    Rectangle {
        anchors.fill: parent
        visible: indicator.largeScreen
        color: Qt.alpha(root.accent, root.dark ? 0.18 : 0.12)
    }

    Rectangle {
        id: bar
        objectName: "loadingBar"
        anchors.left: parent.left
        height: parent.height
        width: indicator.shownFraction * root.width
        radius: indicator.largeScreen ? 2 : 1.5
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.accent }
            GradientStop { position: 0.72; color: indicator.largeScreen ? root.accentLight : root.accent }
            GradientStop { position: 1; color: root.accent }
        }
        Behavior on width {
            enabled: !indicator.reduceMotion
            NumberAnimation { duration: indicator.largeScreen ? 320 : 180; easing.type: Easing.OutCubic }
        }

        Item {
            anchors.fill: parent
            clip: true
            visible: indicator.sheenOn
            Rectangle {
                id: sheen
                width: bar.width
                height: bar.height
                property real t: 0
                x: (6 * sheen.t - 3) * bar.width / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.3; color: "transparent" }
                    GradientStop { position: 0.5; color: Qt.alpha((root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).onMedia, root.dark ? 0.34 : 0.48) }
                    GradientStop { position: 0.7; color: "transparent" }
                }
                NumberAnimation on t {
                    from: 0; to: 1; duration: 1450
                    loops: Animation.Infinite
                    running: indicator.sheenOn && root.visible
                }
            }
        }
    }
}
