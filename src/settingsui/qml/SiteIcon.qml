pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Settings

// A site's icon from the favicon service on a light grey tile; a globe when it cannot be loaded.
Rectangle {
    id: tile
    property url source
    property real tileSize: 36
    property real iconSize: 24

    implicitWidth: tile.tileSize
    implicitHeight: tile.tileSize
    radius: 8
    color: "#EEEEEE"

    Image {
        id: favicon
        anchors.centerIn: parent
        width: tile.iconSize
        height: tile.iconSize
        source: tile.source
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        visible: status === Image.Ready
    }
    SettingsIcon {
        anchors.centerIn: parent
        visible: favicon.status !== Image.Ready
        name: "public_rounded"
        size: tile.iconSize
        color: "#757575"
    }
}
