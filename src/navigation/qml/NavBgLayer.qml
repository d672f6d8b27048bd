pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Home
import Corvane.Ui

// The home background behind the whole main navigation: the entry for the current brightness,
// then its blur and its dimming. A change of entry or brightness makes a new layer.
Item {
    id: bg
    objectName: "navBgLayer"
    property HomeBackgroundNotifier background: null
    property bool dark: true
    // What the layer's key starts with (the tab overview keeps its own layer).
    property string keyPrefix: "nav-bg-"

    readonly property string layerKey: !bg.visible || !bg.background ? ""
        : bg.keyPrefix + bg.background.themeFor(bg.dark).id + "-" + bg.dark + "-" + bg.background.revision

    // A new key builds a new layer rather than updating the old one; none while hidden.
    Item {
        id: media
        anchors.fill: parent
        Repeater {
            model: bg.layerKey === "" ? [] : [bg.layerKey]
            delegate: BackgroundMediaLayer {
                required property var modelData
                width: media.width
                height: media.height
                theme: bg.background ? bg.background.themeFor(bg.dark) : BgCatalogue.theme("default")
                dark: bg.dark
                localFile: bg.background ? bg.background.localFileUrlFor(bg.dark) : ""
                posterFile: bg.background ? bg.background.localPosterUrlFor(bg.dark) : ""
            }
        }
    }
    // The blur's file is read only while a background asks for a blur (see NavBgBlur.qml).
    Loader {
        id: blur
        objectName: "navBgBlurLoader"
        anchors.fill: parent
        active: bg.background !== null && bg.background.blur > 0.5
        source: "NavBgBlur.qml"
        onLoaded: {
            blur.item.source = media
            blur.item.radius = Qt.binding(() => bg.background ? bg.background.blur * 2 : 0)
        }
    }
    Rectangle {
        objectName: "navBgDim"
        anchors.fill: parent
        visible: bg.background !== null && bg.background.overlayOpacity > 0.01
        color: ScreenTheme.colors.mediaGround
        opacity: bg.background ? bg.background.overlayOpacity : 0
    }
    // On a picture of a mid grey neither black nor white text reads: the shade that lets white.
    Rectangle {
        objectName: "navBgTextShade"
        anchors.fill: parent
        readonly property real shade: bg.background ? ThemeColorService.textShade((bg.background.revision, bg.background.groundColourFor(bg.dark))) : 0
        visible: shade > 0
        color: ScreenTheme.colors.mediaGround
        opacity: shade
    }
}
