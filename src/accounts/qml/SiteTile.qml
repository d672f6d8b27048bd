pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Ui

// One tile of a site store category: the site's icon on a rounded square with its label below, or
// the add tile with a plus.
Item {
    id: tile
    objectName: "siteTile"

    property string url
    property string label
    property bool adding: false
    property bool dark: true
    property color accent: ScreenTheme.colors.accountAccent
    signal tapped()
    signal longPressed()

    width: 64
    height: 78

    Rectangle {
        id: square
        anchors.horizontalCenter: parent.horizontalCenter
        width: 52
        height: 52
        radius: 14
        color: ThemeColorService.colorsFor(tile.dark).card
        border.width: tile.adding ? 1 : 0
        border.color: ThemeColorService.faded(tile.accent, 0.5)
        FaviconImage {
            visible: !tile.adding
            anchors.centerIn: parent
            width: 30
            height: 30
            url: tile.adding ? "" : tile.url
        }
        GlyphIcon {
            visible: tile.adding
            anchors.centerIn: parent
            glyph: PlatformGlyphs.add
            size: 24
            color: tile.accent
        }
    }
    Label {
        anchors.top: square.bottom
        anchors.topMargin: 6
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: tile.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 11
        color: ThemeColorService.colorsFor(tile.dark).textSecondary
    }
    TapHandler {
        onTapped: tile.tapped()
        onLongPressed: tile.longPressed()
    }
}
