pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Downloadsui
import Corvane.Ui

// Asks for a new base name; the extension stays as a fixed suffix. Closes with renamed(name).
Dialog {
    id: dialog

    required property DownloadsPageState pageState
    property string initialName
    property string extension
    property string errorText
    signal renamed(string name)

    function openFor(fileName) {
        initialName = pageState.renamer.baseName(fileName)
        extension = pageState.renamer.extension(fileName)
        errorText = ""
        field.text = initialName
        open()
        field.forceActiveFocus()
    }
    function validate() {
        errorText = pageState.renamer.validateRename(field.text, initialName)
        if (errorText.length === 0) {
            renamed(field.text.trim())
            close()
        }
    }

    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    anchors.centerIn: parent
    width: Math.min((parent ? parent.width : 420) - 32, 420)
    title: Catalog.text("download1", "rename_title")

    ColumnLayout {
        RowLayout {
            TextField {
                id: field
                objectName: "renameField"
                Layout.preferredWidth: 280
                placeholderText: Catalog.text("download1", "rename_hint")
                placeholderTextColor: ScreenTheme.colors.textSecondary
                onAccepted: dialog.validate()
            }
            Label { text: dialog.extension; textFormat: Text.PlainText }
        }
        Label {
            textFormat: Text.PlainText
            visible: dialog.errorText.length > 0
            text: dialog.errorText
            color: ScreenTheme.colors.errorText
        }
    }
    footer: DialogButtonBox {
        DialogButton { text: Catalog.text("download1", "rename_cancel"); onClicked: dialog.close() }
        DialogButton { text: Catalog.text("download1", "rename_button"); onClicked: dialog.validate() }
    }
}
