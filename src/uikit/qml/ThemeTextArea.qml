pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// A text area whose hint is in the theme's secondary text colour, as the kit's text field's is.
TextArea {
    placeholderTextColor: ScreenTheme.colors.textSecondary
}
