pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// The small pill naming the kind of lyrics shown.
Item {
    id: badge
    property string label: ""
    property color accent: ThemeColorService.accent
    property color muted: ScreenTheme.colors.textSecondary
    implicitHeight: pill.height + 18
    implicitWidth: pill.width

    Rectangle {
        id: pill
        width: text.implicitWidth + 24
        height: text.implicitHeight + 14
        radius: height / 2
        color: ThemeColorService.faded(badge.accent, 0.14)
        border.width: 1
        border.color: ThemeColorService.faded(badge.accent, 0.20)
        Label {
            id: text
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: badge.label
            font.pixelSize: 12
            font.weight: Font.ExtraBold
            font.letterSpacing: 0.2
            color: badge.muted
        }
    }
}
