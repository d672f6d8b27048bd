pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Shell
import Corvane.Accounts

// The sensitive-action gate's two dialogs, drawn above every screen: the PIN entry (the locked
// folder's PIN; a wrong one shakes and clears the field) and the offer to set up the locked folder
// when no PIN exists.
Item {
    id: host
    objectName: "sensitiveGateDialogs"

    function lf(key) { return Catalog.text("locked_folder", key) }
    function st(key) { return Catalog.text("settings", key) }

    Connections {
        target: SensitiveActionGate
        function onPinRequested(reason) {
            pinDialog.error = ""
            pinDialog.open()
        }
        function onPinRefused(message) {
            pinDialog.error = message
            pinField.shake()
        }
        function onPinFinished(passed) { pinDialog.close() }
        function onSetupRequested() { setupDialog.open() }
    }

    Dialog {
        id: pinDialog
        objectName: "sensitivePinDialog"
        property string error: ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: host.lf("enter_pin")
        onOpened: pinField.focusInput()

        ColumnLayout {
            width: 320
            spacing: 12
            PinField {
                id: pinField
                objectName: "sensitivePinField"
                Layout.alignment: Qt.AlignHCenter
                onCompleted: digits => SensitiveActionGate.submitPin(digits)
            }
            Label {
                objectName: "sensitivePinError"
                Layout.fillWidth: true
                visible: pinDialog.error !== ""
                text: pinDialog.error
                textFormat: Text.PlainText
                color: "#D32F2F"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "sensitivePinCancel"
                flat: true
                text: host.lf("cancel")
                onClicked: SensitiveActionGate.cancelPin()
            }
        }
    }

    Dialog {
        id: setupDialog
        objectName: "sensitiveSetupDialog"
        property bool chosen: false
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: host.st("gate_setup_lock_title")
        onOpened: setupDialog.chosen = false
        onClosed: SensitiveActionGate.answerSetup(setupDialog.chosen)

        Label {
            // Sized from the window rather than from the dialog, whose height follows this text.
            width: Math.min(392, (setupDialog.parent ? setupDialog.parent.width : 440) - 96)
            text: host.st("gate_setup_lock_body")
            wrapMode: Text.WordWrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "sensitiveSetupNotNow"
                flat: true
                text: host.st("gate_setup_lock_not_now")
                onClicked: setupDialog.close()
            }
            Button {
                objectName: "sensitiveSetupCta"
                highlighted: true
                text: host.st("gate_setup_lock_cta")
                onClicked: {
                    setupDialog.chosen = true
                    setupDialog.close()
                }
            }
        }
    }
}
