pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Navigation
import Corvane.Ui

// A tab's small site icon: the shared favicon cache's icon of its host, else a grey globe.
Item {
    id: icon
    property string url: ""
    property real size: 14
    implicitWidth: icon.size
    implicitHeight: icon.size

    FaviconImage {
        id: image
        anchors.fill: parent
        url: icon.url
        visible: image.ready
    }
    GlyphIcon {
        anchors.centerIn: parent
        visible: !image.ready
        glyph: PlatformGlyphs.stock("public")
        size: icon.size
        color: OsselColors.textSecondary(Holders.theme ? Holders.theme.dark : false)
    }
}
