pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// The one highlighted button of a confirmation that removes or clears something: filled with the
// theme's red instead of the accent, so it reads as the step that cannot be taken back. Screens use
// it in place of a highlighted Button and set only its text and role.
AccentButton {
    fill: ThemeColorService.destructive
}
