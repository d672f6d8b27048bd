pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The colours the theme hands out, for every view: the accent and its forms, and the colour
// functions. Each function reads the theme's revision, so a binding that calls one is evaluated
// again when the accent or high contrast changes, and no view has to name that dependency itself.
QtObject {
    readonly property string paletteId: ThemeColorCore.paletteId
    readonly property color accent: ThemeColorCore.accent
    // A declared property whose name begins with "on" takes no binding (the compiled file reads
    // it as a handler), so onAccent follows accentInk by hand.
    property color onAccent
    readonly property color accentInk: ThemeColorCore.onAccent
    onAccentInkChanged: onAccent = accentInk
    Component.onCompleted: onAccent = accentInk
    readonly property color accentDark: ThemeColorCore.accentDark
    readonly property color accentLight: ThemeColorCore.accentLight
    readonly property color accentGlow: ThemeColorCore.accentGlow
    readonly property color accentSoft: ThemeColorCore.accentSoft
    readonly property color accentFill: ThemeColorCore.accentFill
    readonly property color destructive: ThemeColorCore.destructive
    readonly property color success: ThemeColorCore.success
    readonly property var paletteAccents: ThemeColorCore.paletteAccents
    // The shared colours' C++ face, for the OsselColors singleton beside this one.
    readonly property QtObject osselColors: OsselColorsCore

    function readableOn(colour, background) { return ThemeColorCore.readableOn(colour, background, ThemeColorCore.revision) }
    function faded(colour, opacity) { return ThemeColorCore.faded(colour, opacity) }
    function coverTone(hue, end) { return ThemeColorCore.coverTone(hue, end) }
    function textOn(background) { return ThemeColorCore.textOn(background) }
    function textOverPicture(picture, colours, dim) { return ThemeColorCore.textOverPicture(picture, colours, dim) }
    function groundOfPicture(picture, colours, dim) { return ThemeColorCore.groundOfPicture(picture, colours, dim) }
    function textShade(ground) { return ThemeColorCore.textShade(ground) }
    function shadedGround(ground) { return ThemeColorCore.shadedGround(ground) }

    // The colours of the light or the dark theme (ScreenTheme.colors is the one in force).
    function colorsFor(dark) { return dark ? ScreenTheme.darkColors : ScreenTheme.lightColors }

    function selectById(id) { ThemeColorCore.selectById(id) }
    function selectCustom(colour) { ThemeColorCore.selectCustom(colour) }
    function reset() { ThemeColorCore.reset() }
}
