pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Home
import Corvane.Ui

// One background entry painted to fill its parent: a solid colour, a gradient, the local copy of a
// photo (else its address), or a video's poster while another layer owns the video or none plays.
// The owner's video covers the box over the poster once its first picture is drawn; the picture
// comes from the video module's view, loaded by address so that this module does not depend on it
// (without it, or without a video back-end, the poster stays).
Item {
    id: layer
    objectName: "backgroundMediaLayer"

    required property bgTheme theme
    property bool dark: true
    property url localFile
    property url posterFile
    property color fallbackColor: (layer.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).scaffold
    property alias state: media

    BackgroundMediaLayerState {
        id: media
        theme: layer.theme
        localFile: layer.localFile
        tickerEnabled: layer.visible
    }

    readonly property color solid: layer.theme.solidFor(layer.dark)
    readonly property var stops: layer.theme.gradientFor(layer.dark)

    Rectangle {
        anchors.fill: parent
        color: layer.theme.kind === "solid" ? layer.solid : layer.fallbackColor
    }
    Rectangle {
        objectName: "gradientPaint"
        anchors.fill: parent
        visible: layer.stops.length >= 2
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: layer.stops.length > 0 ? layer.stops[0] : "transparent" }
            GradientStop { position: 0.5; color: layer.stops.length > 2 ? layer.stops[1] : (layer.stops.length > 1 ? layer.stops[0] : "transparent") }
            GradientStop { position: 1; color: layer.stops.length > 1 ? layer.stops[layer.stops.length - 1] : "transparent" }
        }
    }
    Image {
        objectName: "imagePaint"
        anchors.fill: parent
        visible: layer.theme.kind === "image" || layer.theme.kind === "none" && layer.theme.isCustom
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        source: !visible ? "" : (layer.localFile.toString() !== "" ? layer.localFile
                                 : (layer.theme.isCustom ? "" : layer.theme.imageUrl))
    }
    Image {
        objectName: "posterPaint"
        anchors.fill: parent
        visible: layer.theme.kind === "video"
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        source: !visible ? "" : (layer.posterFile.toString() !== "" ? layer.posterFile : layer.theme.resolvedThumb)
    }

    Loader {
        id: video
        objectName: "videoPaint"
        anchors.fill: parent
        active: layer.theme.hasVideo && media.videoReady && media.controller !== null
        source: "qrc:/Corvane/Video/qml/VideoPicture.qml"
        // The poster shows through until the video has a picture.
        opacity: video.status === Loader.Ready && video.item && video.item.pictureShown ? 1 : 0
        onLoaded: {
            video.item.mode = "fill";
            video.item.player = Qt.binding(() => media.controller);
        }
    }

    Component.onCompleted: media.mount()
    Component.onDestruction: media.dispose()
}
