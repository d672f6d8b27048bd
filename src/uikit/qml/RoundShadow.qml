import QtQuick
import Corvane.Ui

// A soft shadow of a disc the size of this item: the disc in color, blurred with a blur radius of
// radius (a Gaussian whose deviation is half the radius, as a blur radius is read for a box's shadow),
// drawn over the item grown by the blur's reach on every side. Its shader is built with the program, so the
// screens with a round shadow load no effects module for it.
Item {
    id: shadow
    property real radius: 0
    property color color: ScreenTheme.colors.shadow
    readonly property real deviation: Math.max(shadow.radius, 0) / 2

    ShaderEffect {
        readonly property real reach: Math.ceil(3 * shadow.deviation) + 1
        readonly property size areaSize: Qt.size(width, height)
        readonly property real discRadius: Math.min(shadow.width, shadow.height) / 2
        readonly property real deviation: shadow.deviation
        readonly property vector4d shadowColor: Qt.vector4d(shadow.color.r, shadow.color.g, shadow.color.b, shadow.color.a)
        x: -reach
        y: -reach
        width: shadow.width + 2 * reach
        height: shadow.height + 2 * reach
        fragmentShader: "qrc:/Corvane/Ui/shaders/roundshadow.frag.qsb"
    }
}
