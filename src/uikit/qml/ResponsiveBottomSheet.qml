pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// The app's bottom sheet: as tall as its content needs; on tablet-sized windows at most maxWidth
// wide and 92 % of the window high (or the caller's maximum height). Close with done(result).
Popup {
    id: sheet

    default property alias sheetContent: holder.data
    property real maxWidth: 920
    // The caller's limits; negative means none.
    property real constraintMaxHeight: -1
    property real constraintMaxWidth: -1
    property color backgroundColor: ThemeColorService.accent
    property var result
    signal done(var result)

    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property size limits: Responsive.sheetMaxSize(sheet.windowWidth, sheet.windowHeight, sheet.maxWidth,
                                                          sheet.constraintMaxHeight)
    readonly property bool wide: Responsive.isTablet(sheet.windowWidth, sheet.windowHeight)

    function finish(value) {
        sheet.result = value
        sheet.close()
        sheet.done(value)
    }

    parent: Overlay.overlay
    modal: true
    // The theme's veil: the style's own dimmer is a light grey that lifts a dark screen behind it.
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    // Takes the keyboard while open, so Escape closes it like a tap outside does.
    focus: true
    padding: 0
    width: {
        const limit = sheet.wide ? sheet.limits.width : sheet.constraintMaxWidth
        return limit >= 0 ? Math.min(sheet.windowWidth, limit) : sheet.windowWidth
    }
    height: {
        const limit = sheet.wide ? sheet.limits.height : sheet.constraintMaxHeight
        const wanted = holder.childrenRect.height
        return limit >= 0 ? Math.min(wanted, limit) : Math.min(wanted, sheet.windowHeight)
    }
    x: (sheet.windowWidth - sheet.width) / 2
    y: sheet.windowHeight - sheet.height + sheet.enterOffset

    // Opening slides the sheet up from below the window's bottom edge to its place.
    property real enterOffset: 0
    enter: Transition {
        NumberAnimation {
            target: sheet
            property: "enterOffset"
            from: sheet.height
            to: 0
            duration: 250
            easing.type: Easing.OutCubic
        }
    }

    // Top corners rounded, bottom corners square.
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: sheet.backgroundColor
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(20, parent.height)
            color: sheet.backgroundColor
        }
    }

    contentItem: Flickable {
        contentHeight: holder.childrenRect.height
        clip: true
        Item {
            id: holder
            width: parent.width
        }
    }
}
