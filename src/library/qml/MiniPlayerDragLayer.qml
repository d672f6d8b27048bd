pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Library
import Corvane.Ui

// The main navigation's layer over its whole screen that holds the home pill while something is
// loaded and the player was not closed there. Outside the pill it takes no input, so the screen
// below stays usable.
Item {
    id: layer
    objectName: "miniPlayerDragLayer"
    property bool dark: true
    property color accent: ThemeColorService.accent
    property real topInset: 0
    // Anything that moves the anchor slot on screen (the scroll of the navigation's pages).
    property real anchorShift: 0

    MiniPlayerState {
        id: now
        inMainNavigation: true
    }

    readonly property Item anchorItem: MiniPlayerLink.anchor as Item
    readonly property bool shown: now.shown && layer.anchorItem !== null && layer.anchorItem.visible
                                  && layer.anchorItem.height > 0
    // The anchor slot's bottom centre in the layer.
    readonly property point anchorPoint: {
        const slot = layer.anchorItem
        // Dependencies that move the slot.
        void (layer.anchorShift + layer.width + layer.height + (layer.visible ? 1 : 0))
        if (!slot)
            return Qt.point(layer.width / 2, layer.height)
        void (slot.y + slot.height + slot.width)
        return slot.mapToItem(layer, slot.width / 2, slot.height)
    }

    DraggableHomeAudioPill {
        visible: layer.shown
        dark: layer.dark
        accent: layer.accent
        windowWidth: layer.width
        windowHeight: layer.height
        topInset: layer.topInset
        x: layer.anchorPoint.x - width / 2 + pillState.offsetX
        y: layer.anchorPoint.y - 8 - height + pillState.offsetY
        onCloseRequested: MiniPlayerLink.dismissMainNav()
    }
}
