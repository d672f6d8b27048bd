pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Ui

// The top toolbar's tab counter: the full number of open tabs in an outlined box; a tap opens the
// tab overview.
ToolButton {
    id: root
    property int count: 0
    property color textColor: ScreenTheme.colors.textSecondary
    property color borderColor: ScreenTheme.colors.divider

    implicitWidth: 36
    implicitHeight: 32
    ToolTip.text: Catalog.text("browser_ui", "tabs")
    ToolTip.visible: root.hovered
    background: Rectangle {
        radius: 8
        color: root.pressed ? ScreenTheme.colors.overlay : "transparent"
        border.width: 1
        border.color: root.borderColor
    }
    contentItem: Label {
        objectName: "tabCountText"
        text: String(root.count)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        font.weight: 800
        color: root.textColor
    }
}
