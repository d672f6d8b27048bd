pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// A plain icon button of the player: the icon with a margin of 8; inert without an action.
Item {
    id: button
    property int codePoint: 0
    property bool outlined: false
    property real size: 24
    property color color: ScreenTheme.colors.text
    property bool active: true
    property string toolTip: ""
    signal tapped()

    // Inert, it is disabled as well: drawn faint, as an unavailable control.
    enabled: button.active
    implicitWidth: button.size + 16
    implicitHeight: button.size + 16

    PlayerIcon {
        anchors.centerIn: parent
        codePoint: button.codePoint
        outlined: button.outlined
        size: button.size
        color: button.color
    }
    TapHandler {
        enabled: button.active
        onTapped: button.tapped()
    }
    KeyStop { name: button.toolTip; onActivated: button.tapped() }
}
