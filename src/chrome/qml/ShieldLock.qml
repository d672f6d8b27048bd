pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Chrome
import Corvane.Navigation
import Corvane.Ui

// The security marker of the address bar: a shield with a closed lock (https) or an open one.
Item {
    id: root
    property color shieldColor: ThemeColorService.success
    property color glyphColor: ThemeColorService.textOn(root.shieldColor)
    property bool secure: false
    property real size: 17

    implicitWidth: root.size
    implicitHeight: root.size

    ShieldShape {
        anchors.fill: parent
        fillColor: root.shieldColor
    }
    GlyphIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 0.05 * root.size
        glyph: PlatformGlyphs.stock(root.secure ? "lock" : "lock_open")
        size: 0.62 * root.size
        color: root.glyphColor
    }
}
