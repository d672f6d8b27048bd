pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui
import Corvane.Storage

// The locked folder: locked until its PIN is entered (a PIN is made first when there is none);
// then the private tabs kept behind it (each reopens after the PIN once more) and the locked files
// with restore and permanent delete, lock now and Change PIN.
Page {
    id: page
    // Opened on a stack view, the page leaves it by itself when asked to close.
    onCloseRequested: if (page.StackView.view && page.StackView.view.currentItem === page) page.StackView.view.pop()

    signal closeRequested()
    // A decrypted copy to show; it is deleted when the folder locks again.
    signal previewRequested(string path)
    // The media viewer shows the copy alone.
    onPreviewRequested: path => AppNavigator.pushRoute("/media-viewer", {file: path})

    function t(key) { return Catalog.text("locked_folder", key) }

    LockedFolderController {
        id: vault
        Component.onCompleted: load()
        onMessage: text => toast.show(text)
        onPreviewReady: path => page.previewRequested(path)
        // The tab opened in the browser, which the page gives way to.
        onPrivateTabReopened: {
            tabAccess.close()
            page.closeRequested()
        }
        onPrivateTabRefused: tabAccessPin.shake()
    }

    // A full page: the header starts below the window's caption band, whose buttons stay free.
    header: ToolBar {
        objectName: "pageHeader"
        RowLayout {
            anchors.fill: parent
            ToolButton { text: "\u2190"; onClicked: page.closeRequested() }
            Label { text: page.t("locked_folder"); font.bold: true; Layout.fillWidth: true }
            ToolButton {
                visible: vault.stage === LockedFolderController.Unlocked
                text: page.t("lock_now")
                onClicked: vault.lock()
            }
            ToolButton {
                visible: vault.stage === LockedFolderController.Unlocked
                text: page.t("change_pin")
                onClicked: changeDialog.open()
            }
        }
    }

    // Locked, or no PIN yet. Enter in a field does what the button does; while a PIN is made,
    // Enter in the first field goes on to the confirmation first.
    ColumnLayout {
        id: pinEntry
        function submit() {
            if (vault.busy)
                return
            vault.submitPin(pinField.text, confirmField.text)
            pinField.clear()
            confirmField.clear()
            pinField.forceActiveFocus()
        }
        anchors.centerIn: parent
        visible: vault.stage === LockedFolderController.Locked || vault.stage === LockedFolderController.NeedsPin
        spacing: 12
        Label { text: page.t("vault_locked"); font.bold: true; font.pixelSize: 20; Layout.alignment: Qt.AlignHCenter }
        Label {
            text: vault.stage === LockedFolderController.NeedsPin ? page.t("create_pin_secure") : page.t("enter_pin_access")
            Layout.alignment: Qt.AlignHCenter
        }
        TextField {
            id: pinField
            objectName: "pinField"
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 4
            placeholderText: page.t("enter_pin")
            Layout.alignment: Qt.AlignHCenter
            onAccepted: {
                if (confirmField.visible && confirmField.text.length === 0)
                    confirmField.forceActiveFocus()
                else
                    pinEntry.submit()
            }
        }
        TextField {
            id: confirmField
            objectName: "confirmPinField"
            onAccepted: pinEntry.submit()
            visible: vault.stage === LockedFolderController.NeedsPin
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 4
            placeholderText: page.t("confirm_pin")
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            visible: vault.errorText.length > 0
            text: vault.errorText
            textFormat: Text.PlainText
            color: "#E53935"
            Layout.alignment: Qt.AlignHCenter
        }
        Button {
            objectName: "submitPinButton"
            text: vault.stage === LockedFolderController.NeedsPin ? page.t("set_pin") : page.t("unlock")
            enabled: !vault.busy
            Layout.alignment: Qt.AlignHCenter
            onClicked: pinEntry.submit()
        }
    }

    // Unlocked: the kept private tabs, then the locked media.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        visible: vault.stage === LockedFolderController.Unlocked
        Label { text: page.t("locked_private_tabs"); font.bold: true }
        Label {
            objectName: "privateTabsEmpty"
            visible: vault.privateTabs.length === 0
            text: page.t("no_locked_private_tabs") + "\n" + page.t("locked_private_tabs_empty_hint")
            textFormat: Text.PlainText
        }
        Repeater {
            objectName: "privateTabs"
            model: vault.privateTabs
            delegate: ItemDelegate {
                id: tabRow
                required property var modelData
                Layout.fillWidth: true
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: tabRow.modelData.title.length > 0 ? tabRow.modelData.title : tabRow.modelData.url
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: tabRow.modelData.url
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            opacity: 0.6
                            font.pixelSize: 12
                        }
                    }
                    Label { text: page.t("open_incognito"); font.bold: true }
                }
                onClicked: tabAccess.ask(tabRow.modelData.url)
            }
        }
        Label { Layout.topMargin: 12; text: vault.entries.length + " " + page.t("locked_items") }
        Label {
            visible: vault.entries.length === 0
            text: page.t("locked_media_empty_hint") + "\n" + page.t("go_gallery_move_locked")
        }
        ListView {
            id: list
            objectName: "lockedList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: vault.entries
            delegate: ItemDelegate {
                id: row
                required property var modelData
                width: list.width
                text: modelData.name
                onClicked: vault.preview(row.modelData.path)
                onPressAndHold: rowMenu.popup()
                FittedMenu {
                    id: rowMenu
                    MenuItem { text: page.t("preview"); onTriggered: vault.preview(row.modelData.path) }
                    MenuItem { text: qsTr("Restore"); onTriggered: vault.restore([row.modelData.path]) }
                    MenuItem { text: page.t("delete_permanently_title"); onTriggered: vault.deletePermanently([row.modelData.path]) }
                }
            }
        }
    }

    Dialog {
        id: changeDialog
        anchors.centerIn: parent
        modal: true
        focus: true
        width: Math.min((parent ? parent.width : 420) - 32, 420)
        title: page.t("change_pin")
        standardButtons: Dialog.Cancel | Dialog.Ok
        ColumnLayout {
            TextField { id: currentPin; echoMode: TextInput.Password; maximumLength: 4; placeholderText: page.t("enter_current_pin") }
            TextField { id: newPin; echoMode: TextInput.Password; maximumLength: 4; placeholderText: page.t("enter_new_pin") }
            TextField { id: newPinAgain; echoMode: TextInput.Password; maximumLength: 4; placeholderText: page.t("confirm_new_pin") }
        }
        onAccepted: {
            vault.changePin(currentPin.text, newPin.text, newPinAgain.text)
            currentPin.clear(); newPin.clear(); newPinAgain.clear()
        }
    }

    // A kept private tab reopens after the PIN is entered once more.
    Dialog {
        id: tabAccess
        objectName: "privateTabAccess"
        property string url
        function ask(url) {
            tabAccess.url = url
            tabAccess.open()
            tabAccessPin.focusInput()
        }
        anchors.centerIn: parent
        modal: true
        focus: true
        width: Math.min((parent ? parent.width : 420) - 32, 420)
        title: page.t("confirm_locked_tab_access")
        standardButtons: Dialog.Cancel
        ColumnLayout {
            anchors.fill: parent
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: page.t("confirm_locked_tab_access_sub")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            PinField {
                id: tabAccessPin
                objectName: "privateTabPin"
                Layout.alignment: Qt.AlignHCenter
                accent: palette.highlight
                onCompleted: digits => vault.reopenPrivateTab(tabAccess.url, digits)
            }
        }
    }

    ToolTip {
        id: toast
        function show(text) { toast.text = text; toast.open() }
        timeout: 3000
        x: (page.width - width) / 2
        y: page.height - height - 24
    }
}
