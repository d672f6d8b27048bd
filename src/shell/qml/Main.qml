pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import Corvane.Platform
import Corvane.Shell
import Corvane.Ui

// The root application element: themes, locale and the first screen, inside the app-wide wrappers
// (outside in: message bars, app lock, caption band, shortcuts, accessibility, large-screen layout,
// floating assistant, floating quick downloader).
Item {
    id: root
    objectName: "myApp"

    // The host loads this file without arguments: the state comes from the holders.
    property BootstrapState bootstrap: Holders.bootstrap as BootstrapState
    readonly property ThemeNotifier theme: root.bootstrap.theme
    readonly property bool dark: root.theme.dark
    readonly property var appTheme: root.theme.theme

    LayoutMirroring.enabled: root.bootstrap.localeNotifier.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true
    // The window's overlay (menus, dialogs, sheets) has no item of this tree as its parent, so it
    // takes the direction from here too.
    Binding { target: root.Overlay.overlay; when: root.Overlay.overlay !== null; property: "LayoutMirroring.enabled"; value: root.LayoutMirroring.enabled }
    Binding { target: root.Overlay.overlay; when: root.Overlay.overlay !== null; property: "LayoutMirroring.childrenInherit"; value: true }

    // Changes between the themes fade over 200 ms.
    property color background: root.appTheme.scaffold
    Behavior on background { ColorAnimation { duration: 200 } }

    // The accent as the controls draw it is the one that reads on the theme's ground (tabs, flat
    // buttons); tool bars take the theme's top bar, under its text colour.
    // The theme goes on the window itself: every item of the window inherits it from there, and
    // so does everything drawn in the window's overlay (menus, dialogs, sheets), which has no
    // item of this tree as its parent.
    Binding { target: root.Window.window; when: root.Window.window !== null; property: "Material.theme"; value: root.dark ? Material.Dark : Material.Light }
    Binding { target: root.Window.window; when: root.Window.window !== null; property: "Material.accent"; value: ThemeColorService.readableOn(ThemeColorService.accent, root.appTheme.scaffold) }
    Binding { target: root.Window.window; when: root.Window.window !== null; property: "Material.primary"; value: root.appTheme.topBar }
    Binding { target: root.Window.window; when: root.Window.window !== null; property: "Material.background"; value: root.background }
    Binding { target: root.Window.window; when: root.Window.window !== null; property: "Material.foreground"; value: root.appTheme.text }

    MyAppState {
        id: app
        firstLaunch: root.bootstrap.firstLaunch
        onOnboardingEnded: navigator.replace(null, mainNavigationPage)
    }

    Connections {
        target: AppNavigator
        function onPushRequested(page, properties) { AppNavigator.reportPushed(navigator.push(page, properties)) }
        function onPopToRootRequested() { navigator.pop(null) }
        function onPopRequested() { if (navigator.depth > 1) navigator.pop() }
        function onReplaceRequested(page, properties) { navigator.replace(page, properties) }
    }

    // The first launch's splash and onboarding, read from their file when shown: a returning
    // user's start never compiles them.
    Component {
        id: splashPage
        Loader {
            id: splash
            source: "qrc:/Corvane/Shell/SplashScreen.qml"
            onLoaded: {
                splash.item.dark = Qt.binding(() => root.dark)
                splash.item.finished.connect(() => app.onboardingFinished())
            }
        }
    }

    Component {
        id: mainNavigationPage
        Item {
            objectName: "mainNavigationSlot"
            Loader {
                anchors.fill: parent
                source: ShellSlots.mainNavigation
            }
        }
    }

    // Where the keyboard is: a ring around the control that Tab or a shortcut gave the focus, in the
    // theme's text colour over a line of its ground, so that it reads on the ground and on the
    // control's own fill in both themes (the style's own focus tint reads at about 1.1:1). It lies
    // in the window's overlay, above the menus, dialogs and sheets, so a control inside one shows
    // it too.
    Item {
        id: focusRing
        objectName: "focusRing"
        parent: root.Overlay.overlay ?? root
        readonly property Item target: root.Window.activeFocusItem
        readonly property bool shown: focusRing.target !== null && focusRing.target.visualFocus === true && focusRing.target.visible
        z: 1000000
        visible: focusRing.shown
        function place() {
            if (!focusRing.shown)
                return
            // On whole pixels: a control at a fractional place (a dialog's centred buttons) would
            // otherwise blur the ring's lines into its ground.
            const corner = focusRing.target.mapToItem(focusRing.parent, 0, 0)
            focusRing.x = Math.round(corner.x) - 3
            focusRing.y = Math.round(corner.y) - 3
            focusRing.width = Math.round(focusRing.target.width) + 6
            focusRing.height = Math.round(focusRing.target.height) + 6
        }
        onShownChanged: focusRing.place()
        onTargetChanged: focusRing.place()
        // The control moves with its list or page as well as by itself.
        Timer { interval: 100; repeat: true; running: focusRing.shown; onTriggered: focusRing.place() }
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: 2
            border.color: root.appTheme.text
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 4
                color: "transparent"
                border.width: 1
                border.color: root.appTheme.scaffold
            }
        }
    }

    AutoDismissMessenger {
        anchors.fill: parent
        dark: root.dark

        AppLockGate {
            anchors.fill: parent
            dark: root.dark

            CaptionBand {
                anchors.fill: parent

                // The app-wide keyboard shortcuts; not there at all while the lock shows, so no
                // shortcut can act on the screens below it.
                Loader {
                    objectName: "shortcutHost"
                    active: ShellSlots.shortcutHost.toString() !== "" && !AppLockStatus.locked && !root.bootstrap.overlaysHeld
                    source: ShellSlots.shortcutHost
                }

                AccessibilityMediaQuery {
                    anchors.fill: parent

                    LargeScreenAdaptiveLayout {
                        anchors.fill: parent

                        StackView {
                            id: navigator
                            objectName: "navigator"
                            anchors.fill: parent
                            initialItem: root.bootstrap.firstLaunch ? splashPage : mainNavigationPage
                        }

                        Loader {
                            objectName: "floatingQuickDownloader"
                            anchors.fill: parent
                            active: ShellSlots.floatingQuickDownloader.toString() !== "" && !root.bootstrap.overlaysHeld
                            source: ShellSlots.floatingQuickDownloader
                        }

                        Loader {
                            objectName: "floatingAssistant"
                            anchors.fill: parent
                            active: ShellSlots.floatingAssistant.toString() !== "" && !root.bootstrap.overlaysHeld
                            source: ShellSlots.floatingAssistant
                        }

                        Loader {
                            objectName: "dialogHost"
                            anchors.fill: parent
                            active: ShellSlots.dialogHost.toString() !== "" && !root.bootstrap.overlaysHeld
                            source: ShellSlots.dialogHost
                        }
                    }
                }
            }
        }
    }
}
