pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvane.Ui

// The button that stands out as a screen's or a dialog's main step, drawn from the theme: filled
// with the accent's fill and lettered in the ink that reads on it (near-black or white, by the
// fill's luminance), in both themes and whatever accent the user or an extension chose. Screens use
// it in place of a highlighted Button. The Material style letters a highlighted button white,
// whatever its fill, so this one leaves `highlighted` off and sets the fill and the ink itself.
Button {
    id: control
    // Off: an ordinary button, flat or raised (a chip or a choice accented only while it is chosen).
    property bool accented: true
    // What it is filled with; the destructive button gives its red.
    property color fill: ThemeColorService.accentFill
    // Flat, it has no fill: its text is the fill's colour moved until it reads on this ground.
    property color ground: ScreenTheme.colors.card
    // The text's and the icon's colour.
    readonly property color ink: control.flat ? ThemeColorService.readableOn(control.fill, control.ground)
                                              : ThemeColorService.textOn(control.fill)

    Material.background: control.flat ? "transparent" : control.accented ? control.fill : undefined
    Material.foreground: control.accented ? control.ink : undefined
}
