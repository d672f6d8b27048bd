pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Desktop
import Corvane.Ui

// Records one new key combination for an action. Every key that reaches it is its own: no
// shortcut of the app fires while it shows. It stores the binding only on "Save".
Dialog {
    id: dialog
    objectName: "shortcutRecorderDialog"
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    title: recorder.title

    property alias actionId: recorder.actionId
    readonly property alias recorder: recorder

    ShortcutRecorderState {
        id: recorder
        onCancelled: dialog.reject()
    }

    onOpened: keyCatcher.forceActiveFocus()

    contentItem: ColumnLayout {
        implicitWidth: 430
        spacing: 12

        Label {
            text: Catalog.text("browser_extra", "kbd_record_prompt")
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 72
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: recorder.errorText !== "" ? ThemeColorService.destructive : Material.dividerColor

            Label {
                objectName: "pendingLabel"
                anchors.centerIn: parent
                text: recorder.hasPending ? recorder.pendingLabel : Catalog.text("browser_extra", "kbd_record_waiting")
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.bold: true
            }

            // Takes every key event, before any shortcut of the app would.
            Item {
                id: keyCatcher
                objectName: "keyCatcher"
                anchors.fill: parent
                focus: true
                Keys.onShortcutOverride: event => event.accepted = true
                Keys.onPressed: event => {
                    event.accepted = true
                    recorder.handleKey(event.key, event.modifiers, true, event.isAutoRepeat)
                }
                Keys.onReleased: event => event.accepted = true
            }
        }

        Label {
            objectName: "errorLabel"
            visible: recorder.errorText !== ""
            text: recorder.errorText
            textFormat: Text.PlainText
            color: ScreenTheme.colors.errorText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Label {
            text: Catalog.text("browser_extra", "kbd_record_esc")
            opacity: 0.6
            font.pixelSize: 12
        }
    }

    footer: DialogButtonBox {
        DialogButton {
            objectName: "cancelButton"
            text: Catalog.text("browser_extra", "common_cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        AccentButton {
            objectName: "saveButton"
            text: Catalog.text("browser_extra", "common_save")
            enabled: recorder.hasPending
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    onAccepted: recorder.save()
}
