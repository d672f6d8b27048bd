pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Navigation
import Corvane.Settings
import Corvane.Ui

// A site's own icon (the site icon cache's, asked of that site) on a light grey tile; a globe
// while there is none. source is the site's page.
Rectangle {
    id: tile
    property string source
    property real tileSize: 36
    property real iconSize: 24

    implicitWidth: tile.tileSize
    implicitHeight: tile.tileSize
    radius: 8
    color: ScreenTheme.colors.chip

    FaviconImage {
        id: favicon
        anchors.centerIn: parent
        width: tile.iconSize
        height: tile.iconSize
        url: tile.source
        visible: favicon.ready
    }
    SettingsIcon {
        anchors.centerIn: parent
        visible: !favicon.ready
        name: "public_rounded"
        size: tile.iconSize
        color: ScreenTheme.colors.textSecondary
    }
}
