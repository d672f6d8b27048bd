pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Chrome
import Corvane.Navigation
import Corvane.Ui

// The dock that carries the navigation pill: a sideways drag moves the pill, a drop within 18 of
// an edge parks it there as a small handle, and a tap (or a drag inwards) on the handle brings it
// back. Its place is stored and restored; whether it is parked goes to ChromeFlags.isDockCollapsed.
Item {
    id: dock
    objectName: "bottomNavDock"

    property bool dark: false
    readonly property var theme: dock.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    // The handle's tooltip and accessible name.
    property string handleLabel: ""
    default property alias pill: holder.data
    readonly property alias dockState: dockState
    // Where the pill is drawn now, its slide included.
    readonly property real pillX: holder.x

    implicitHeight: 54

    DraggableBottomNavDockState {
        id: dockState
        availableWidth: dock.width
    }
    Component.onCompleted: dockState.restorePosition()

    Item {
        id: holder
        objectName: "bottomNavPillHolder"
        visible: !dockState.collapsed
        y: 0
        x: dockState.pillLeft + 0.35 * dockState.rubberOffset
        width: dockState.pillWidth
        height: 54
        Behavior on x {
            enabled: !dockState.dragging
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
        // On the pill's own item, passive until a sideways drag starts, so that the pill's
        // controls keep their taps.
        HoverHandler { cursorShape: dockState.dragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor }
        DragHandler {
            id: drag
            target: null
            yAxis.enabled: false
            property real last: 0
            onActiveChanged: {
                drag.last = 0
                if (!drag.active)
                    dockState.finishExpandedDrag()
            }
            onTranslationChanged: {
                if (!drag.active)
                    return
                dockState.updateExpandedDrag(drag.translation.x - drag.last)
                drag.last = drag.translation.x
            }
        }
        Rectangle {
            objectName: "bottomNavDockGrip"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 3
            z: 1
            width: 28
            height: 3
            radius: 2
            color: dock.theme.text
            opacity: 0.38 * (dockState.dragging ? 0.9 : 0.42)
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }

    // Parked: a 44 by 54 handle flush against its edge, rounded on the inner side.
    Item {
        id: handle
        objectName: "bottomNavDockHandle"
        readonly property bool atLeft: dockState.collapsedEdge === DraggableBottomNavDockState.Left
        visible: dockState.collapsed
        width: 44
        height: 54
        x: handle.atLeft ? 0 : dock.width - 44
        Accessible.role: Accessible.Button
        Accessible.name: handleTip.text
        // Rounded on the inner side only: the rounded card reaches past the screen edge, clipped.
        clip: true
        Rectangle {
            x: handle.atLeft ? -18 : 0
            width: parent.width + 18
            height: parent.height
            radius: 18
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.alpha(dock.theme.elevated, dock.dark ? 0.76 : 0.78) }
                GradientStop { position: 1; color: Qt.alpha(dock.theme.bottomNav, dock.dark ? 0.62 : 0.56) }
            }
        }
        GlyphIcon {
            anchors.centerIn: parent
            glyph: PlatformGlyphs.stock(handle.atLeft ? "chevron_right" : "chevron_left")
            size: 30
            color: dock.theme.text
        }
        ToolTip {
            id: handleTip
            text: dock.handleLabel
            visible: handleHover.hovered
        }
        HoverHandler { id: handleHover }
        TapHandler { onTapped: dockState.expandFromEdge() }
        DragHandler {
            id: handleDrag
            target: null
            yAxis.enabled: false
            onTranslationChanged: if (handleDrag.active) dockState.dragHandle(handleDrag.translation.x)
        }
    }
}
