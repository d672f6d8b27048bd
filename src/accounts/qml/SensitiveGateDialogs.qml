pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Accounts

// The sensitive-action gate's two dialogs, drawn above every screen: the PIN entry (the locked
// folder's PIN; a wrong one shakes and clears the field) and the offer to set up the locked folder
// when no PIN exists. Beside them, the picker of saved cards that a checkout page asked for and
// the rating prompt.
Item {
    id: host
    objectName: "sensitiveGateDialogs"

    function lf(key) { return Catalog.text("locked_folder", key) }
    function st(key) { return Catalog.text("settings", key) }
    function pm(key) { return Catalog.text("payment_methods", key) }

    Connections {
        target: SensitiveActionGate
        function onPinRequested(reason) {
            const dialog = pinDialogSlot.ensure()
            dialog.error = ""
            dialog.open()
        }
        function onPinRefused(message) {
            const dialog = pinDialogSlot.ensure()
            dialog.error = message
            dialog.shake()
        }
        function onPinFinished(passed) { pinDialogSlot.close() }
        function onSetupRequested() { setupDialogSlot.open() }
    }

    // Each dialog and sheet is made the first time it is asked for.
    LazyPopup {
        id: pinDialogSlot
        Dialog {
            id: pinDialog
            objectName: "sensitivePinDialog"
            property string error: ""
            function shake() { pinField.shake() }
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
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
                    color: ThemeColorService.readableOn(ThemeColorService.destructive, pinDialog.Material.dialogColor)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }
            footer: DialogButtonBox {
                DialogButton {
                    objectName: "sensitivePinCancel"
                    text: host.lf("cancel")
                    onClicked: SensitiveActionGate.cancelPin()
                }
            }
        }
    }

    LazyPopup {
        id: setupDialogSlot
        Dialog {
            id: setupDialog
            objectName: "sensitiveSetupDialog"
            property bool chosen: false
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            focus: true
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
                DialogButton {
                    objectName: "sensitiveSetupNotNow"
                    text: host.st("gate_setup_lock_not_now")
                    onClicked: setupDialog.close()
                }
                AccentButton {
                    objectName: "sensitiveSetupCta"
                    text: host.st("gate_setup_lock_cta")
                    onClicked: {
                        setupDialog.chosen = true
                        setupDialog.close()
                    }
                }
            }
        }
    }

    Connections {
        target: PaymentAutofill
        function onPickerRequested(entries, site) {
            const picker = cardPickerSlot.ensure()
            picker.entries = entries
            picker.site = site
            picker.answered = false
            picker.open()
        }
    }

    LazyPopup {
        id: cardPickerSlot
        ResponsiveBottomSheet {
            id: cardPicker
            objectName: "cardPicker"
            property var entries: []
            // The site that receives the card, as the address bar writes its host.
            property string site: ""
            property bool answered: false
            function answer(id) {
                cardPicker.answered = true
                cardPicker.close()
                if (id === "")
                    PaymentAutofill.manage()
                else
                    PaymentAutofill.choose(id)
            }
            backgroundColor: Material.background
            onClosed: if (!cardPicker.answered) PaymentAutofill.dismiss()

            ColumnLayout {
                width: parent.width
                spacing: 0
                Label {
                    Layout.margins: 16
                    Layout.bottomMargin: 4
                    text: host.pm("pm_autofill_title")
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.bold: true
                }
                Label {
                    objectName: "cardPickerSite"
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 4
                    Layout.fillWidth: true
                    text: Catalog.text("payment_methods", "pm_autofill_site", {host: cardPicker.site})
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.bold: true
                }
                Label {
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 8
                    Layout.fillWidth: true
                    text: host.pm(cardPicker.entries.length > 0 ? "pm_autofill_body" : "pm_autofill_none")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    opacity: 0.7
                }
                Repeater {
                    model: cardPicker.entries
                    delegate: ItemDelegate {
                        id: cardRow
                        required property var modelData
                        objectName: "pickCard"
                        Layout.fillWidth: true
                        horizontalPadding: 16
                        onClicked: cardPicker.answer(cardRow.modelData.id)
                        contentItem: ColumnLayout {
                            spacing: 2
                            Label { text: cardRow.modelData.label; textFormat: Text.PlainText; elide: Text.ElideRight; Layout.fillWidth: true; font.pixelSize: 15 }
                            Label { text: cardRow.modelData.subtitle; textFormat: Text.PlainText; opacity: 0.7; font.pixelSize: 12 }
                        }
                    }
                }
                Button {
                    objectName: "manageCards"
                    Layout.margins: 16
                    Layout.fillWidth: true
                    flat: true
                    text: host.pm("pm_autofill_manage")
                    onClicked: cardPicker.answer("")
                }
            }
        }
    }

    Connections {
        target: RatingDialogManager
        function onPromptRequested() { ratingDialogSlot.open() }
    }

    // Made the first time the prompt is asked for.
    LazyPopup {
        id: ratingDialogSlot
        source: Qt.resolvedUrl("ModernRatingDialog.qml")
    }
}
