pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Quickdl
import Corvane.Ui

// The sign-in, session, failure and torrent dialogs of the quick-download screen: title, body and
// buttons come from the state, which decides what each button does.
Dialog {
    id: dialog
    objectName: "quickDownloadDialog"

    required property QuickDownloadPageState quick

    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 460)
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    closePolicy: Popup.CloseOnEscape
    visible: dialog.quick.dialogs.kind !== QuickDownloadDialogs.None
    title: dialog.quick.dialogs.title
    onRejected: dialog.quick.dialogs.close()

    contentItem: ColumnLayout {
        spacing: 16
        Label {
            objectName: "quickDownloadDialogBody"
            Layout.fillWidth: true
            text: dialog.quick.dialogs.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            layoutDirection: Qt.RightToLeft
            Repeater {
                model: dialog.quick.dialogs.buttons
                delegate: AccentButton {
                    required property var modelData
                    objectName: "quickDownloadDialog_" + modelData.action
                    text: modelData.text
                    accented: modelData.primary
                    flat: !modelData.primary
                    onClicked: dialog.quick.dialogs.action(modelData.action)
                }
            }
        }
    }
}
