pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Ui

// A 40 x 40 rounded button of the search row, with an optional count badge ("9+" from ten on).
AbstractButton {
    id: button
    property var glyph
    property bool dark: true
    readonly property var theme: button.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool overBackground: false
    property string tooltip: ""
    property string badge: ""
    property color accent: ThemeColorService.accent

    implicitWidth: 40
    implicitHeight: 40
    Accessible.name: button.tooltip
    ToolTip.visible: button.hovered && button.tooltip !== ""
    ToolTip.text: button.tooltip

    background: Rectangle {
        radius: 12
        color: button.overBackground ? button.theme.veil
                                     : button.theme.card
        border.width: 1
        border.color: button.theme.overlay
    }
    contentItem: Item {
        GlyphIcon {
            anchors.centerIn: parent
            glyph: button.glyph
            size: 18
            color: button.theme.text
        }
        Rectangle {
            objectName: "barBtnBadge"
            visible: button.badge !== ""
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 4
            anchors.rightMargin: 4
            width: Math.max(14, badgeText.implicitWidth + 4)
            height: 14
            radius: 7
            color: button.accent
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: button.badge
                color: ThemeColorService.textOn(button.accent)
                font.pixelSize: 8
                font.bold: true
                textFormat: Text.PlainText
            }
        }
    }
}
