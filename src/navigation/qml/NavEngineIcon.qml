pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Navigation
import Corvane.Ui

// An engine's icon: the picture it was given, else the icon of its page from the shared favicon
// cache; the search glyph while there is none. A tap runs tapped().
Item {
    id: icon
    objectName: "navEngineIcon"
    property string logoUrl: ""
    property string pageUrl: ""
    property color color: ScreenTheme.colors.textSecondary
    property real glyphSize: 18
    readonly property bool shown: icon.logoUrl !== "" ? picture.status === Image.Ready : favicon.ready
    signal tapped()

    implicitWidth: 18
    implicitHeight: 18

    Image {
        id: picture
        anchors.fill: parent
        source: icon.logoUrl
        sourceSize: Qt.size(2 * icon.width, 2 * icon.height)
        fillMode: Image.PreserveAspectCrop
        visible: icon.logoUrl !== "" && picture.status === Image.Ready
    }
    FaviconImage {
        id: favicon
        anchors.fill: parent
        url: icon.logoUrl === "" ? icon.pageUrl : ""
        visible: icon.logoUrl === "" && favicon.ready
    }
    GlyphIcon {
        anchors.centerIn: parent
        visible: !icon.shown
        glyph: PlatformGlyphs.search
        size: icon.glyphSize
        color: icon.color
    }
    TapHandler { onTapped: icon.tapped() }
}
