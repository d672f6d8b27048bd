pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The dialogs of the data flows: the format choice, the delivery sheet (save or share), the
// restore confirmation, the progress of a password file being read and the restore running. Each
// answers its flow; closing one any other way answers "nothing" (the two progress dialogs close
// only by their cancel, which gives the file up or stops the restore).
Item {
    id: dialogs
    required property DataTransferFlows flows
    property bool dark: false
    property color cardColor: ScreenTheme.colors.card
    property color textColor: ScreenTheme.colors.text
    property color captionColor: ScreenTheme.colors.textSecondary
    readonly property color accent: ThemeColorService.accent
    function d(key) { return Catalog.text("data_transfer", key) }

    Connections {
        target: dialogs.flows
        function onFormatRequested(choices, showPasswordWarning) {
            formatDialog.choices = choices
            formatDialog.warning = showPasswordWarning
            formatDialog.answered = false
            formatDialog.open()
        }
        function onDeliveryRequested(fileName, showPasswordWarning) {
            deliverySheet.fileName = fileName
            deliverySheet.warning = showPasswordWarning
            deliverySheet.answered = false
            deliverySheet.open()
        }
        function onRestoreConfirmRequested() {
            restoreDialog.answered = false
            restoreDialog.open()
        }
    }

    Dialog {
        id: formatDialog
        objectName: "formatDialog"
        property var choices: []
        property bool warning: false
        property bool answered: false
        function answer(id) {
            formatDialog.answered = true
            formatDialog.close()
            dialogs.flows.answerFormat(id)
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 388, 388)
        background: Rectangle { radius: 14; color: dialogs.cardColor }
        header: Label {
            padding: 20
            bottomPadding: 0
            text: dialogs.d("dt_choose_format")
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.Bold
            color: dialogs.textColor
        }
        contentItem: ColumnLayout {
            spacing: 0
            Rectangle {
                objectName: "passwordWarning"
                visible: formatDialog.warning
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                implicitHeight: warningRow.implicitHeight + 20
                radius: 10
                color: ThemeColorService.faded(ScreenTheme.colors.warning, 0.12)
                border.color: ThemeColorService.faded(ScreenTheme.colors.warning, 0.4)
                RowLayout {
                    id: warningRow
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 8
                    SettingsIcon { Layout.alignment: Qt.AlignTop; name: "warning_amber_rounded"; size: 20; color: ThemeColorService.readableOn(ScreenTheme.colors.warning, dialogs.cardColor) }
                    Label { Layout.fillWidth: true; text: dialogs.d("dt_plain_text_warning"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; lineHeight: 1.35; color: dialogs.textColor }
                }
            }
            Repeater {
                model: formatDialog.choices
                delegate: ItemDelegate {
                    id: choice
                    focusPolicy: Qt.StrongFocus
                    required property var modelData
                    objectName: "format_" + choice.modelData.id
                    Layout.fillWidth: true
                    padding: 6
                    background: Item {}
                    onClicked: formatDialog.answer(choice.modelData.id)
                    contentItem: RowLayout {
                        spacing: 10
                        SettingsIcon { name: "description_outlined"; size: 20; color: dialogs.captionColor }
                        Label { Layout.fillWidth: true; text: choice.modelData.text; textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 14; color: dialogs.textColor }
                    }
                }
            }
        }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { text: dialogs.d("dt_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onClosed: if (!formatDialog.answered) dialogs.flows.answerFormat("")
    }

    ResponsiveBottomSheet {
        id: deliverySheet
        objectName: "deliverySheet"
        property string fileName
        property bool warning: false
        property bool answered: false
        function answer(action) {
            deliverySheet.answered = true
            deliverySheet.close()
            dialogs.flows.answerDelivery(action)
        }
        backgroundColor: dialogs.cardColor
        onClosed: if (!deliverySheet.answered) dialogs.flows.answerDelivery("")

        ColumnLayout {
            width: parent.width
            spacing: 0
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 14
                Layout.bottomMargin: 14
                implicitWidth: 36
                implicitHeight: 4
                radius: 2
                color: ThemeColorService.colorsFor(dialogs.dark).inactiveMark
            }
            Label {
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                Layout.fillWidth: true
                text: deliverySheet.fileName
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: dialogs.textColor
            }
            Rectangle {
                objectName: "deliveryPasswordWarning"
                visible: deliverySheet.warning
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 10
                implicitHeight: deliveryWarningRow.implicitHeight + 20
                radius: 10
                color: ThemeColorService.faded(ScreenTheme.colors.warning, 0.12)
                border.color: ThemeColorService.faded(ScreenTheme.colors.warning, 0.4)
                RowLayout {
                    id: deliveryWarningRow
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 8
                    SettingsIcon { Layout.alignment: Qt.AlignTop; name: "warning_amber_rounded"; size: 20; color: ThemeColorService.readableOn(ScreenTheme.colors.warning, dialogs.cardColor) }
                    Label { Layout.fillWidth: true; text: dialogs.d("dt_plain_text_warning"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; lineHeight: 1.35; color: dialogs.textColor }
                }
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "deliverSave"
                Layout.fillWidth: true
                horizontalPadding: 16
                onClicked: deliverySheet.answer("save")
                contentItem: RowLayout {
                    spacing: 14
                    SettingsIcon { name: "download_rounded"; size: 22; color: dialogs.accent }
                    Label { Layout.fillWidth: true; text: dialogs.d("dt_save_to_device"); textFormat: Text.PlainText; font.pixelSize: 14; font.weight: Font.Medium; color: dialogs.textColor }
                }
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "deliverShare"
                Layout.fillWidth: true
                Layout.bottomMargin: 14
                horizontalPadding: 16
                onClicked: deliverySheet.answer("share")
                contentItem: RowLayout {
                    spacing: 14
                    SettingsIcon { name: "ios_share_rounded"; size: 22; color: dialogs.captionColor }
                    Label { Layout.fillWidth: true; text: dialogs.d("dt_share"); textFormat: Text.PlainText; font.pixelSize: 14; font.weight: Font.Medium; color: dialogs.textColor }
                }
            }
        }
    }

    Dialog {
        id: restoreDialog
        objectName: "restoreDialog"
        property bool answered: false
        function answer(yes) {
            restoreDialog.answered = true
            restoreDialog.close()
            dialogs.flows.answerRestore(yes)
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        background: Rectangle { radius: 14; color: dialogs.cardColor }
        header: Label {
            padding: 20
            bottomPadding: 0
            text: dialogs.d("dt_restore_backup")
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: dialogs.textColor
        }
        contentItem: Label { text: dialogs.d("dt_restore_confirm"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 14; lineHeight: 1.4; color: dialogs.textColor }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { objectName: "restoreCancel"; text: dialogs.d("dt_cancel"); onClicked: restoreDialog.answer(false) }
            AccentButton { objectName: "restoreConfirm"; text: dialogs.d("dt_restore_backup"); onClicked: restoreDialog.answer(true) }
        }
        onClosed: if (!restoreDialog.answered) dialogs.flows.answerRestore(false)
    }
    Dialog {
        id: importDialog
        objectName: "importProgressDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        closePolicy: Popup.NoAutoClose
        visible: dialogs.flows.importing
        width: Math.min(parent ? parent.width - 48 : 388, 388)
        background: Rectangle { radius: 14; color: dialogs.cardColor }
        header: Label {
            padding: 20
            bottomPadding: 0
            text: dialogs.d("dt_import_passwords")
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: dialogs.textColor
        }
        contentItem: ProgressBar {
            objectName: "importProgress"
            from: 0
            to: 1
            value: dialogs.flows.importProgress
        }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { objectName: "importCancel"; text: dialogs.d("dt_cancel"); onClicked: dialogs.flows.cancelImport() }
        }
    }
    Dialog {
        id: restoringDialog
        objectName: "restoreProgressDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        closePolicy: Popup.NoAutoClose
        visible: dialogs.flows.restoring
        width: Math.min(parent ? parent.width - 48 : 388, 388)
        background: Rectangle { radius: 14; color: dialogs.cardColor }
        header: Label {
            padding: 20
            bottomPadding: 0
            text: dialogs.d("dt_restore_backup")
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: dialogs.textColor
        }
        contentItem: ProgressBar {
            objectName: "restoreProgress"
            indeterminate: true
        }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { objectName: "restoreStop"; text: dialogs.d("dt_cancel"); onClicked: dialogs.flows.cancelRestore() }
        }
    }
}
