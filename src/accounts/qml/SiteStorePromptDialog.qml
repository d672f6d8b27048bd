pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Ui

// A one-line text prompt: the action button and Enter answer the field's text as typed; Cancel,
// Escape or a click outside answer nothing.
Dialog {
    id: dialog
    objectName: "siteStorePrompt"

    property string hint
    property string initialText
    property string actionLabel
    property string cancelLabel
    property bool dark: true
    signal entered(string text)

    function answer() {
        const text = field.text
        dialog.close()
        dialog.entered(text)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    Material.theme: dialog.dark ? Material.Dark : Material.Light
    width: Math.min(420, parent ? parent.width - 48 : 420)
    onAboutToShow: field.text = dialog.initialText
    onOpened: field.forceActiveFocus()

    ThemeTextField {
        id: field
        objectName: "promptField"
        width: parent.width
        placeholderText: dialog.hint
        onAccepted: dialog.answer()
    }
    footer: DialogButtonBox {
        DialogButton {
            objectName: "promptCancel"
            text: dialog.cancelLabel
            onClicked: dialog.close()
        }
        DialogButton {
            objectName: "promptAction"
            font.bold: true
            text: dialog.actionLabel
            onClicked: dialog.answer()
        }
    }
}
