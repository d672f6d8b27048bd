pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// One synced line: large and on a tinted card while it is sung, in the muted text colour before
// and after it (lighter once sung). Every line reads at the theme's text contrast. The whole tile
// is tappable.
Item {
    id: tile
    property string text: ""
    property bool active: false
    property bool past: false
    property color accent: ThemeColorService.accent
    property color textColor: ScreenTheme.colors.text
    property color mutedColor: ScreenTheme.colors.textSecondary
    signal tapped()

    implicitHeight: card.height + 10

    Rectangle {
        id: card
        width: tile.width
        height: line.implicitHeight + 2 * line.y
        radius: 18
        color: tile.active ? ThemeColorService.faded(tile.accent, 0.14) : "transparent"
        Behavior on color { ColorAnimation { duration: 220 } }
        Label {
            id: line
            objectName: "lyricLineText"
            x: tile.active ? 16 : 0
            y: tile.active ? 12 : 8
            width: card.width - 2 * x
            text: tile.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.28
            font.letterSpacing: -0.25
            font.pixelSize: tile.active ? 24 : 18
            font.weight: tile.active ? Font.ExtraBold : tile.past ? Font.Normal : Font.DemiBold
            color: tile.active ? tile.textColor : tile.mutedColor
            Behavior on font.pixelSize { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
            Behavior on color { ColorAnimation { duration: 220 } }
        }
        TapHandler { onTapped: tile.tapped() }
    }
}
