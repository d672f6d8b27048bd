pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvane.Ui

// A dialog's button in its button box: flat, as the box's own buttons are, and lettered in the
// theme's accent text, which reads on the dialog's ground in both themes and whatever accent the
// user chose. A plain Button there is raised, and the box's accent lettering does not read on the
// raised button's grey. The main step of a dialog that wants a fill is an AccentButton instead.
Button {
    flat: true
    Material.foreground: ScreenTheme.accentText
}
