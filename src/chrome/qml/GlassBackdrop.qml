pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects

// The chrome's glass backdrop: what lies under the item in the source item, blurred (a Gaussian of
// sigma 22, worked out at a quarter of the size and drawn back at full size) with its colours
// boosted, inside a rounded rectangle.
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

    visible: glass.source !== null && glass.width > 0 && glass.height > 0

    ShaderEffectSource {
        id: grab
        objectName: "glassGrab"
        sourceItem: glass.source
        sourceRect: glass.region
        textureSize: Qt.size(Math.max(1, Math.ceil(glass.width / glass.downscale)),
                             Math.max(1, Math.ceil(glass.height / glass.downscale)))
        live: true
        recursive: false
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
        GaussianBlur {
            objectName: "glassBlur"
            width: grab.textureSize.width
            height: grab.textureSize.height
            scale: glass.downscale
            transformOrigin: Item.TopLeft
            source: grab
            deviation: glass.sigma / glass.downscale
            radius: 16
            samples: 33
        }
    }
}
