import QtQuick

// A layer's effect that cuts the layer's picture to a rounded rectangle of the item's size (a
// circle when the radius is half the side): layer.effect: RoundedMask { radius: 4 }. Its shader is
// built with the program, so a screen that rounds an icon loads no effects module for it.
ShaderEffect {
    property real radius: 0
    readonly property size itemSize: Qt.size(width, height)
    fragmentShader: "qrc:/Corvane/Ui/shaders/roundedmask.frag.qsb"
}
