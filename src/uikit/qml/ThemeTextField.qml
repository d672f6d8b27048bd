pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// A text field whose hint is in the theme's secondary text colour: the style's own hint colour is
// too pale to read on the theme's grounds. Every field that shows a hint is one of these (or sets
// the theme's colour itself).
TextField {
    placeholderTextColor: ScreenTheme.colors.textSecondary
}
