pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import Corvane.I18n
import Corvane.Ui

// The page save's format choice: the page with its images inlined, its HTML alone, or its text.
// A choice closes the dialog and starts the save; "Cancel" saves nothing.
Dialog {
    id: dialog
    objectName: "savePageDialog"
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    // Over the whole window, wherever the layer that opened it sits.
    parent: Overlay.overlay
    anchors.centerIn: parent
    function t(key) { return Catalog.text("media_detection_toggle", key) }
    title: dialog.t("save_page_menu_title")

    onRejected: PageSaver.cancel()

    contentItem: ColumnLayout {
        implicitWidth: 380
        spacing: 4

        Repeater {
            model: [
                {format: "complete", title: "save_page_complete", description: "save_page_complete_desc"},
                {format: "html_only", title: "save_page_html_only", description: "save_page_html_only_desc"},
                {format: "text", title: "save_page_text_only", description: "save_page_text_only_desc"}
            ]
            delegate: ItemDelegate {
                id: choice
                required property var modelData
                objectName: "savePageChoice_" + choice.modelData.format
                Layout.fillWidth: true
                contentItem: ColumnLayout {
                    spacing: 2
                    Label {
                        textFormat: Text.PlainText
                        text: dialog.t(choice.modelData.title)
                        font.bold: true
                        Layout.fillWidth: true
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: dialog.t(choice.modelData.description)
                        opacity: 0.7
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                onClicked: {
                    dialog.close()
                    PageSaver.choose(choice.modelData.format)
                }
            }
        }
    }

    footer: DialogButtonBox {
        DialogButton {
            objectName: "savePageCancel"
            text: dialog.t("save_page_cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
