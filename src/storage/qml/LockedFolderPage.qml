pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui
import Corvane.Storage

// The locked folder: locked until its PIN is entered (a PIN is made first when there is none);
// then the private tabs kept behind it (each reopens after the PIN once more) and the locked files
// with restore and permanent delete, lock now and Change PIN. Laid out as the settings pages are:
// the settings background, an app bar, captioned sections of rounded cards.
Page {
    id: page
    objectName: "lockedFolderPage"
    // Opened on a stack view, the page leaves it by itself when asked to close.
    onCloseRequested: if (page.StackView.view && page.StackView.view.currentItem === page) page.StackView.view.pop()

    signal closeRequested()
    // A decrypted copy to show; it is deleted when the folder locks again.
    signal previewRequested(string path)
    // The media viewer shows the copy alone.
    onPreviewRequested: path => AppNavigator.pushRoute("/media-viewer", {file: path})

    function t(key) { return Catalog.text("locked_folder", key) }

    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property color pageColor: SettingsStyle.pageBackground(page.dark)
    readonly property color cardColor: SettingsStyle.cardFill(page.dark)
    readonly property color textColor: SettingsStyle.primaryText(page.dark)
    readonly property color secondaryColor: SettingsStyle.secondaryText(page.dark, SettingsStyle.revision)
    // Error texts keep 4.5:1 against the cards in both themes.
    readonly property color errorColor: ThemeColorService.colorsFor(page.dark).errorText
    readonly property color accent: ThemeColorService.accent
    readonly property bool rightToLeft: Qt.application.layoutDirection === Qt.RightToLeft

    padding: 0
    background: Rectangle { color: page.pageColor }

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
        onPrivateTabRefused: {
            tabAccess.refused = true
            tabAccessPin.shake()
        }
    }

    // A full page: the header starts below the window's caption band, whose buttons stay free.
    header: ToolBar {
        objectName: "pageHeader"
        background: Rectangle { color: page.pageColor }
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                Accessible.name: Catalog.text("settings", "close")
                text: page.rightToLeft ? "\u2192" : "\u2190"
                font.pixelSize: 20
                onClicked: page.closeRequested()
            }
            Label {
                objectName: "pageTitle"
                Layout.fillWidth: true
                text: page.t("locked_folder")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 18
                font.weight: Font.Bold
                color: page.textColor
            }
            ToolButton {
                objectName: "lockNowButton"
                visible: vault.stage === LockedFolderController.Unlocked
                text: page.t("lock_now")
                onClicked: vault.lock()
            }
            ToolButton {
                objectName: "changePinButton"
                visible: vault.stage === LockedFolderController.Unlocked
                text: page.t("change_pin")
                onClicked: changeDialog.ask()
            }
        }
    }

    // Locked, or no PIN yet: one card in the middle. Enter in a field does what the button does;
    // while a PIN is made, Enter in the first field goes on to the confirmation first.
    Rectangle {
        id: pinCard
        objectName: "pinCard"
        function submit() {
            if (vault.busy)
                return
            vault.submitPin(pinField.text, confirmField.text)
            pinField.clear()
            confirmField.clear()
            pinField.forceActiveFocus()
        }
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 400)
        implicitHeight: pinEntry.implicitHeight + 48
        radius: 20
        color: page.cardColor
        visible: vault.stage === LockedFolderController.Locked || vault.stage === LockedFolderController.NeedsPin

        ColumnLayout {
            id: pinEntry
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 12
            LockSymbol {
                Layout.alignment: Qt.AlignHCenter
                size: 48
                color: page.accent
            }
            Label {
                Layout.fillWidth: true
                text: page.t("vault_locked")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 20
                font.weight: Font.Bold
                color: page.textColor
            }
            Label {
                Layout.fillWidth: true
                text: vault.stage === LockedFolderController.NeedsPin ? page.t("create_pin_secure") : page.t("enter_pin_access")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: page.secondaryColor
            }
            TextField {
                id: pinField
                objectName: "pinField"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhDigitsOnly
                maximumLength: 4
                placeholderText: page.t("enter_pin")
                placeholderTextColor: page.secondaryColor
                onAccepted: {
                    if (confirmField.visible && confirmField.text.length === 0)
                        confirmField.forceActiveFocus()
                    else
                        pinCard.submit()
                }
            }
            TextField {
                id: confirmField
                objectName: "confirmPinField"
                Layout.fillWidth: true
                onAccepted: pinCard.submit()
                visible: vault.stage === LockedFolderController.NeedsPin
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhDigitsOnly
                maximumLength: 4
                placeholderText: page.t("confirm_pin")
                placeholderTextColor: page.secondaryColor
            }
            Label {
                objectName: "pinError"
                Layout.fillWidth: true
                visible: vault.errorText.length > 0
                text: vault.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: page.errorColor
            }
            AccentButton {
                objectName: "submitPinButton"
                Layout.fillWidth: true
                text: vault.stage === LockedFolderController.NeedsPin ? page.t("set_pin") : page.t("unlock")
                enabled: !vault.busy
                onClicked: pinCard.submit()
            }
            // The footer: what the PIN does and what protects the files, said plainly.
            Label {
                objectName: "protectedOnDevice"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: page.t("protected_on_device")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: page.textColor
            }
            Label {
                objectName: "secureStorageNote"
                Layout.fillWidth: true
                text: Catalog.text("locked_folder", "secure_storage_and_keyring", {note: page.t("secure_storage_note"), keyring: page.t("keyring_protects_files")})
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 12
                color: page.secondaryColor
            }
        }
    }

    // Unlocked: the kept private tabs, then the locked media, each a captioned card.
    Flickable {
        id: unlocked
        objectName: "unlockedList"
        anchors.fill: parent
        visible: vault.stage === LockedFolderController.Unlocked
        contentHeight: sections.implicitHeight + 48
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: sections
            width: Math.min(unlocked.width - 32, 720)
            x: (unlocked.width - width) / 2
            y: 16
            spacing: 0

            // A failed Change PIN (a wrong current PIN among them) says why here.
            Label {
                objectName: "vaultError"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                visible: vault.errorText.length > 0
                text: vault.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: page.errorColor
            }

            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                text: page.t("locked_private_tabs")
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: page.secondaryColor
            }
            Rectangle {
                objectName: "privateTabsCard"
                Layout.fillWidth: true
                implicitHeight: tabRows.implicitHeight
                radius: 14
                color: page.cardColor
                ColumnLayout {
                    id: tabRows
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0
                    ColumnLayout {
                        objectName: "privateTabsEmpty"
                        visible: vault.privateTabs.length === 0
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 4
                        Label {
                            Layout.fillWidth: true
                            text: page.t("no_locked_private_tabs")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.weight: Font.DemiBold
                            color: page.textColor
                        }
                        Label {
                            Layout.fillWidth: true
                            text: page.t("locked_private_tabs_empty_hint")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: page.secondaryColor
                        }
                    }
                    Repeater {
                        objectName: "privateTabs"
                        model: vault.privateTabs
                        delegate: ItemDelegate {
                            id: tabRow
                            focusPolicy: Qt.StrongFocus
                            required property var modelData
                            objectName: "privateTabRow"
                            Layout.fillWidth: true
                            leftPadding: 16
                            rightPadding: 16
                            contentItem: RowLayout {
                                spacing: 12
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        Layout.fillWidth: true
                                        text: tabRow.modelData.title.length > 0 ? tabRow.modelData.title : tabRow.modelData.url
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: page.textColor
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: tabRow.modelData.url
                                        textFormat: Text.PlainText
                                        elide: Text.ElideMiddle
                                        font.pixelSize: 12
                                        color: page.secondaryColor
                                    }
                                }
                                Label {
                                    text: page.t("open_incognito")
                                    textFormat: Text.PlainText
                                    font.weight: Font.DemiBold
                                    color: page.accent
                                }
                            }
                            onClicked: tabAccess.ask(tabRow.modelData.url)
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 24
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
                Label {
                    Layout.fillWidth: true
                    text: page.t("locked_media")
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: page.secondaryColor
                }
                Label {
                    objectName: "lockedCount"
                    text: Catalog.text("locked_folder", "locked_items_count", {n: vault.entries.length})
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: page.secondaryColor
                }
            }
            Rectangle {
                objectName: "lockedMediaCard"
                Layout.fillWidth: true
                implicitHeight: mediaRows.implicitHeight
                radius: 14
                color: page.cardColor
                ColumnLayout {
                    id: mediaRows
                    objectName: "lockedList"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0
                    ColumnLayout {
                        visible: vault.entries.length === 0
                        Layout.fillWidth: true
                        Layout.margins: 16
                        spacing: 4
                        Label {
                            Layout.fillWidth: true
                            text: page.t("locked_media_empty_hint")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: page.textColor
                        }
                        Label {
                            Layout.fillWidth: true
                            text: page.t("go_gallery_move_locked")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: page.secondaryColor
                        }
                    }
                    Repeater {
                        model: vault.entries
                        delegate: ItemDelegate {
                            id: row
                            focusPolicy: Qt.StrongFocus
                            required property var modelData
                            Layout.fillWidth: true
                            leftPadding: 16
                            rightPadding: 16
                            contentItem: Label {
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                color: page.textColor
                            }
                            onClicked: vault.preview(row.modelData.path)
                            onPressAndHold: rowMenu.popup()
                            // A right click opens the same menu as a long press.
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: rowMenu.popup()
                            }
                            FittedMenu {
                                id: rowMenu
                                MenuItem { text: page.t("preview"); onTriggered: vault.preview(row.modelData.path) }
                                MenuItem { text: page.t("restore"); onTriggered: vault.restore([row.modelData.path]) }
                                MenuItem { text: page.t("delete_permanently_title"); onTriggered: vault.deletePermanently([row.modelData.path]) }
                            }
                        }
                    }
                }
            }
        }
    }

    // Asked like the program's other confirmations: a card of its own width with the catalog's
    // buttons.
    Dialog {
        id: changeDialog
        objectName: "changePinDialog"
        function ask() {
            currentPin.clear()
            newPin.clear()
            newPinAgain.clear()
            changeDialog.open()
            currentPin.forceActiveFocus()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min((parent ? parent.width : 420) - 48, 400)
        title: page.t("change_pin")
        background: Rectangle { radius: 20; color: page.cardColor }
        contentItem: ColumnLayout {
            spacing: 8
            TextField { id: currentPin; objectName: "currentPinField"; Layout.fillWidth: true; echoMode: TextInput.Password; maximumLength: 4; placeholderText: page.t("enter_current_pin"); placeholderTextColor: page.secondaryColor }
            TextField { id: newPin; objectName: "newPinField"; Layout.fillWidth: true; echoMode: TextInput.Password; maximumLength: 4; placeholderText: page.t("enter_new_pin"); placeholderTextColor: page.secondaryColor }
            TextField { id: newPinAgain; objectName: "newPinAgainField"; Layout.fillWidth: true; echoMode: TextInput.Password; maximumLength: 4; placeholderText: page.t("confirm_new_pin"); placeholderTextColor: page.secondaryColor }
        }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton {
                objectName: "changePinCancel"
                text: page.t("cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            AccentButton {
                objectName: "changePinConfirm"
                text: page.t("change_pin")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: vault.changePin(currentPin.text, newPin.text, newPinAgain.text)
    }

    // A kept private tab reopens after the PIN is entered once more; a wrong one says so here.
    Dialog {
        id: tabAccess
        objectName: "privateTabAccess"
        property string url
        property bool refused: false
        function ask(url) {
            tabAccess.url = url
            tabAccess.refused = false
            tabAccess.open()
            tabAccessPin.focusInput()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min((parent ? parent.width : 420) - 48, 400)
        title: page.t("confirm_locked_tab_access")
        background: Rectangle { radius: 20; color: page.cardColor }
        contentItem: ColumnLayout {
            spacing: 12
            Label {
                Layout.fillWidth: true
                text: page.t("confirm_locked_tab_access_sub")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: page.secondaryColor
            }
            PinField {
                id: tabAccessPin
                objectName: "privateTabPin"
                Layout.alignment: Qt.AlignHCenter
                dark: page.dark
                accent: page.accent
                onCompleted: digits => vault.reopenPrivateTab(tabAccess.url, digits)
            }
            Label {
                objectName: "privateTabPinError"
                Layout.fillWidth: true
                visible: tabAccess.refused && vault.errorText.length > 0
                text: vault.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: page.errorColor
            }
        }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton {
                objectName: "privateTabCancel"
                text: page.t("cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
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
