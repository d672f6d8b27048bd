pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Storage

// Sets up the locked folder's first PIN where a file is about to move in: nothing moves in
// before one exists. pinSet() follows once there is a PIN (this one, or one set up meanwhile);
// the caller then asks for the move again.
Dialog {
    id: dialog
    objectName: "pinSetupDialog"
    signal pinSet()
    // The theme in force unless the screen asking says otherwise (a player that is always dark).
    property bool dark: ScreenTheme.dark
    // Between ask() and the PIN's being there.
    property bool waiting: false

    function t(key) { return Catalog.text("locked_folder", key) }
    function ask() {
        if (gate.stage === LockedFolderController.Locked) {
            dialog.pinSet()
            return
        }
        pin.clear()
        pinAgain.clear()
        dialog.waiting = true
        dialog.open()
        gate.load()
        pin.forceActiveFocus()
    }
    function submit() {
        if (gate.busy)
            return
        gate.submitPin(pin.text, pinAgain.text)
        pin.clear()
        pinAgain.clear()
        pin.forceActiveFocus()
    }

    onRejected: dialog.waiting = false
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    width: Math.min((parent ? parent.width : 420) - 48, 400)
    title: dialog.t("create_pin")
    background: Rectangle { radius: 20; color: ThemeColorService.colorsFor(dialog.dark).card }

    LockedFolderController {
        id: gate
        onStageChanged: {
            if (!dialog.waiting)
                return
            // Set up here (the folder opened for a moment: closed again at once), or found set
            // up elsewhere meanwhile: either way the move can go on.
            if (gate.stage === LockedFolderController.Unlocked || gate.stage === LockedFolderController.Locked) {
                dialog.waiting = false
                dialog.close()
                gate.lock()
                dialog.pinSet()
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            Layout.fillWidth: true
            text: dialog.t("create_pin_secure")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        TextField {
            id: pin
            objectName: "setupPinField"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 4
            placeholderText: dialog.t("create_pin")
            placeholderTextColor: ThemeColorService.colorsFor(dialog.dark).textSecondary
            onAccepted: pinAgain.forceActiveFocus()
        }
        TextField {
            id: pinAgain
            objectName: "setupPinAgainField"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 4
            placeholderText: dialog.t("confirm_pin")
            placeholderTextColor: ThemeColorService.colorsFor(dialog.dark).textSecondary
            onAccepted: dialog.submit()
        }
        Label {
            objectName: "setupPinError"
            Layout.fillWidth: true
            visible: gate.errorText.length > 0
            text: gate.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ThemeColorService.colorsFor(dialog.dark).errorText
        }
    }
    footer: DialogButtonBox {
        background: Item {}
        DialogButton {
            objectName: "setupPinCancel"
            text: dialog.t("cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        AccentButton {
            objectName: "setupPinSubmit"
            text: dialog.t("set_pin")
            enabled: !gate.busy
            onClicked: dialog.submit()
        }
    }
}
