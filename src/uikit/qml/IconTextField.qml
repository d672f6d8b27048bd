import QtQuick
import QtQuick.Controls

// A text field with an icon at its start and room for a control at its end. Anchors follow the
// layout's direction but a control's padding does not, so the field's padding is given by its start
// and end and laid out with the direction (its own `mirrored` reads only its text's direction):
// right to left, the start's room lies on the right, under the icon anchored to the left.
// Its hint is in the theme's secondary text colour, as every kit field's is.
ThemeTextField {
    id: field
    property real startPadding: 12
    property real endPadding: 12
    readonly property bool rightToLeft: field.LayoutMirroring.enabled
    leftPadding: field.rightToLeft ? field.endPadding : field.startPadding
    rightPadding: field.rightToLeft ? field.startPadding : field.endPadding
}
