pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Ui

// A yes-or-no question; any way of closing it other than the confirm button counts as no.
Dialog {
    id: dialog

    property string message
    property string cancelText
    property string confirmText
    property color accent: ScreenTheme.colors.accountAccent
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    width: Math.min(420, parent ? parent.width - 48 : 420)

    Label {
        textFormat: Text.PlainText
        width: parent.width
        text: dialog.message
        wrapMode: Text.WordWrap
    }
    footer: DialogButtonBox {
        DialogButton {
            objectName: "confirmCancel"
            text: dialog.cancelText
            onClicked: dialog.close()
        }
        DialogButton {
            objectName: "confirmAccept"
            text: dialog.confirmText
            font.bold: true
            Material.foreground: dialog.accent
            onClicked: {
                dialog.close()
                dialog.confirmed()
            }
        }
    }
}
