pragma ComponentBehavior: Bound
import QtQuick

// The chrome's glass: what lies under the item in the source item, blurred (a Gaussian of
// sigma 22, worked out at a quarter of the size in two passes and drawn back at full size) with
// its colours boosted, inside a rounded rectangle. Its shaders are built with the program.
Item {
    id: glass
    objectName: "glassBackdrop"

    // The item whose picture shows through; none draws nothing.
    property Item source: null
    property real radius: 0
    // Where the glass lies in the source, refreshed by the owner whenever it moves.
    property rect region: Qt.rect(0, 0, glass.width, glass.height)
    readonly property real sigma: 22
    readonly property int downscale: 4
    readonly property size blurSize: Qt.size(Math.max(1, Math.ceil(glass.width / glass.downscale)),
                                             Math.max(1, Math.ceil(glass.height / glass.downscale)))

    visible: glass.source !== null && glass.width > 0 && glass.height > 0

    ShaderEffectSource {
        id: grab
        objectName: "glassGrab"
        sourceItem: glass.source
        sourceRect: glass.region
        textureSize: glass.blurSize
        live: true
        recursive: false
        visible: false
    }

    // The pass across, at the quarter size, seen only through its texture.
    ShaderEffect {
        id: across
        width: glass.blurSize.width
        height: glass.blurSize.height
        property var source: grab
        property vector2d texelStep: Qt.vector2d(1 / glass.blurSize.width, 0)
        property real deviation: glass.sigma / glass.downscale
        fragmentShader: "qrc:/Corvane/Chrome/shaders/gaussianpass.frag.qsb"
    }
    ShaderEffectSource {
        id: acrossTexture
        sourceItem: across
        hideSource: true
        textureSize: glass.blurSize
        visible: false
    }

    Item {
        id: boosted
        anchors.fill: parent
        layer.enabled: glass.visible
        layer.effect: ShaderEffect {
            property size size: Qt.size(glass.width, glass.height)
            property real radius: glass.radius
            fragmentShader: "qrc:/Corvane/Chrome/shaders/glass.frag.qsb"
        }
        // The pass down, drawn back at full size.
        ShaderEffect {
            objectName: "glassBlur"
            width: glass.blurSize.width
            height: glass.blurSize.height
            scale: glass.downscale
            transformOrigin: Item.TopLeft
            property var source: acrossTexture
            property vector2d texelStep: Qt.vector2d(0, 1 / glass.blurSize.height)
            property real deviation: glass.sigma / glass.downscale
            fragmentShader: "qrc:/Corvane/Chrome/shaders/gaussianpass.frag.qsb"
        }
    }
}
