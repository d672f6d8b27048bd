pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvane.Ui

// The one highlighted button of a confirmation that removes or clears something: filled with the
// theme's red instead of the accent, so it reads as the step that cannot be taken back. Screens use
// it in place of a highlighted Button and set only its text and role.
Button {
    highlighted: true
    Material.accent: ThemeColorService.destructive
}
