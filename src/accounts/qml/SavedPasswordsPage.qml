pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Accounts

// "Saved passwords": one row per saved login, the detail with the password hidden until revealed,
// copy, and delete one or all after a confirmation. Opened only behind the sensitive-action gate.
SubPage {
    id: page
    objectName: "savedPasswordsPage"
    title: page.d("dt_saved_passwords")
    function d(key) { return Catalog.text("data_transfer", key) }

    SavedPasswordsPageState {
        id: state
        Component.onCompleted: state.load()
    }

    headerActions: [
        ToolButton {
            objectName: "deleteAllPasswords"
            visible: state.rows.length > 0
            ToolTip.visible: hovered
            ToolTip.text: page.d("dt_delete_all")
            contentItem: SettingsIcon { name: "delete_sweep_rounded"; color: ThemeColorService.readableOn(ThemeColorService.destructive, page.pageColor) }
            onClicked: deleteAllDialog.open()
        }
    ]

    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 48
        visible: !state.loaded
        running: visible
    }
    Label {
        objectName: "noSavedPasswords"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 48
        visible: state.loaded && state.rows.length === 0
        text: page.d("dt_no_saved_passwords")
        color: page.captionColor
    }
    SettingCard {
        visible: state.rows.length > 0
        fill: page.cardColor
        Repeater {
            model: state.rows
            delegate: ColumnLayout {
                id: row
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Divider { visible: row.index > 0; dark: page.dark }
                Tile {
                    objectName: "passwordRow"
                    dark: page.dark
                    iconName: "language_rounded"
                    title: row.modelData.host
                    subtitle: row.modelData.username
                    onClicked: detail.show(row.modelData.host)
                    RowLayout {
                        ToolButton {
                            objectName: "deletePassword"
                            contentItem: SettingsIcon { name: "delete_outline_rounded"; color: ThemeColorService.readableOn(ThemeColorService.destructive, page.cardColor) }
                            onClicked: deleteDialog.ask(row.modelData.host)
                        }
                        SettingsIcon { name: "chevron_right_rounded"; color: page.captionColor }
                    }
                }
            }
        }
    }

    Dialog {
        id: detail
        objectName: "passwordDetail"
        property string host
        property bool revealed: false
        function show(host) {
            detail.host = host
            detail.revealed = false
            detail.open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(420, parent ? parent.width - 48 : 420)
        title: detail.host
        // The site's host, on the leading side whatever its script.
        header: Label {
            objectName: "passwordDetailTitle"
            padding: 24
            bottomPadding: 0
            text: detail.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: Font.Bold
            color: page.textColor
        }

        ColumnLayout {
            width: detail.availableWidth
            Label { text: page.d("dt_username"); font.bold: true }
            RowLayout {
                TextEdit {
                    objectName: "detailUsername"
                    Layout.fillWidth: true
                    // The login's name and password lead their rows, though they are written in Latin letters.
                    horizontalAlignment: TextEdit.AlignLeft
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    text: detail.host !== "" ? state.username(detail.host) : ""
                    color: page.textColor
                }
                ToolButton {
                    objectName: "copyUsername"
                    contentItem: SettingsIcon { name: "content_copy_rounded"; color: page.textColor }
                    onClicked: state.copyUsername(detail.host)
                }
            }
            Label { text: page.d("dt_password"); font.bold: true }
            RowLayout {
                TextEdit {
                    objectName: "detailPassword"
                    Layout.fillWidth: true
                    horizontalAlignment: TextEdit.AlignLeft
                    readOnly: true
                    selectByMouse: detail.revealed
                    textFormat: TextEdit.PlainText
                    text: detail.host !== "" ? state.passwordText(detail.host, detail.revealed) : ""
                    color: page.textColor
                }
                ToolButton {
                    objectName: "revealPassword"
                    contentItem: SettingsIcon {
                        name: detail.revealed ? "visibility_off_rounded" : "visibility_rounded"
                        color: page.textColor
                    }
                    onClicked: detail.revealed = !detail.revealed
                }
                ToolButton {
                    objectName: "copyPassword"
                    contentItem: SettingsIcon { name: "content_copy_rounded"; color: page.textColor }
                    onClicked: state.copyPassword(detail.host)
                }
            }
        }
        footer: DialogButtonBox {
            DialogButton {
                text: page.d("dt_cancel")
                onClicked: detail.close()
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deletePasswordDialog"
        property string host
        function ask(host) {
            deleteDialog.host = host
            deleteDialog.open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(420, parent ? parent.width - 48 : 420)
        title: Catalog.text("data_transfer", "dt_delete_confirm", {host: deleteDialog.host})
        footer: DialogButtonBox {
            DialogButton {
                text: page.d("dt_cancel")
                onClicked: deleteDialog.close()
            }
            DestructiveButton {
                objectName: "confirmDeletePassword"
                text: page.d("dt_delete")
                onClicked: {
                    deleteDialog.close()
                    state.deleteOne(deleteDialog.host)
                }
            }
        }
    }

    Dialog {
        id: deleteAllDialog
        objectName: "deleteAllPasswordsDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(420, parent ? parent.width - 48 : 420)
        title: page.d("dt_delete_all")
        Label {
            width: deleteAllDialog.availableWidth
            text: page.d("dt_delete_all_confirm")
            wrapMode: Text.WordWrap
        }
        footer: DialogButtonBox {
            DialogButton {
                text: page.d("dt_cancel")
                onClicked: deleteAllDialog.close()
            }
            DestructiveButton {
                objectName: "confirmDeleteAllPasswords"
                text: page.d("dt_delete")
                onClicked: {
                    deleteAllDialog.close()
                    state.deleteAll()
                }
            }
        }
    }
}
