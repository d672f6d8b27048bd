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
    property bool overBackground: false
    property string tooltip: ""
    property string badge: ""
    property color accent: "#2979FF"

    implicitWidth: 40
    implicitHeight: 40
    Accessible.name: button.tooltip
    ToolTip.visible: button.hovered && button.tooltip !== ""
    ToolTip.text: button.tooltip

    background: Rectangle {
        radius: 12
        color: button.overBackground ? (button.dark ? Qt.rgba(0, 0, 0, 0.35) : Qt.rgba(1, 1, 1, 0.55))
                                     : (button.dark ? "#1C1C1E" : "#FFFFFF")
        border.width: 1
        border.color: button.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
    }
    contentItem: Item {
        GlyphIcon {
            anchors.centerIn: parent
            glyph: button.glyph
            size: 18
            color: button.dark ? "#E0E0E0" : "#333333"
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
                color: "white"
                font.pixelSize: 8
                font.bold: true
                textFormat: Text.PlainText
            }
        }
    }
}
