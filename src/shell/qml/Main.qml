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
        // The keyboard gave the control its focus (a click gives none of these a visual focus).
        readonly property bool keyed: focusRing.target !== null && focusRing.target.visualFocus === true
        // (Read only while the keyboard has a control: the focus a click gives costs nothing.)
        readonly property var frame: focusRing.keyed ? focusRing.frameOf(focusRing.target) : focusRing.frameOf(null)
        readonly property bool shown: focusRing.keyed && focusRing.target.visible && focusRing.frame.seen
        z: 1000000
        visible: focusRing.shown
        // On whole pixels: a control at a fractional place (a dialog's centred buttons) would
        // otherwise blur the ring's lines into its ground.
        x: Math.round(focusRing.frame.x) - 3
        y: Math.round(focusRing.frame.y) - 3
        width: Math.round(focusRing.frame.width) + 6
        height: Math.round(focusRing.frame.height) + 6

        // The control's box in the ring's parent, and whether any of it lies inside what clips it
        // (a list scrolled by the wheel can carry it out of sight). Every item from the control up
        // is read here, so the ring follows at once whatever moves, resizes or scrolls it.
        function frameOf(item) {
            if (item === null || focusRing.parent === null)
                return {x: 0, y: 0, width: 0, height: 0, seen: false}
            const corner = item.mapToItem(focusRing.parent, 0, 0)
            const box = Qt.rect(corner.x, corner.y, item.width, item.height)
            let seen = true
            for (let holder = item; holder !== null; holder = holder.parent) {
                const place = Qt.rect(holder.x, holder.y, holder.width, holder.height)
                if (holder === item || !holder.clip)
                    continue
                const area = holder.mapToItem(focusRing.parent, 0, 0)
                if (box.x >= area.x + place.width || box.x + box.width <= area.x
                        || box.y >= area.y + place.height || box.y + box.height <= area.y)
                    seen = false
            }
            return {x: box.x, y: box.y, width: box.width, height: box.height, seen: seen}
        }

        // How far a view must scroll along one axis to show a control from start to start + size
        // in a view of length: none while it shows whole, else with room for the ring (its start
        // first when it is the longer).
        function shift(start, size, length) {
            const margin = 8
            if (start >= 0 && start + size <= length)
                return 0
            if (start < 0)
                return start - margin
            return Math.min(start + size + margin - length, start - margin)
        }

        // A control Tab reaches inside a scrolled list, sheet or menu is scrolled into its view,
        // the innermost list first. (A pager that places itself by its current page is left to it.)
        function reveal(item) {
            for (let holder = item.parent; holder !== null; holder = holder.parent) {
                if (holder.contentItem === undefined || holder.contentY === undefined || holder.flicking === undefined
                        || holder.highlightRangeMode === ListView.StrictlyEnforceRange)
                    continue
                const box = item.mapToItem(holder, 0, 0)
                const down = focusRing.shift(box.y, item.height, holder.height)
                if (down !== 0) {
                    const top = holder.originY - holder.topMargin
                    const bottom = Math.max(top, holder.originY + holder.contentHeight + holder.bottomMargin - holder.height)
                    holder.contentY = Math.min(Math.max(holder.contentY + down, top), bottom)
                }
                const across = focusRing.shift(box.x, item.width, holder.width)
                if (across !== 0) {
                    const left = holder.originX - holder.leftMargin
                    const right = Math.max(left, holder.originX + holder.contentWidth + holder.rightMargin - holder.width)
                    holder.contentX = Math.min(Math.max(holder.contentX + across, left), right)
                }
            }
        }
        onKeyedChanged: if (focusRing.keyed) focusRing.reveal(focusRing.target)
        onTargetChanged: if (focusRing.keyed) focusRing.reveal(focusRing.target)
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
