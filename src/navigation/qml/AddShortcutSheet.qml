pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Shell

// The add-shortcut sheet: an address and an optional name; the start page stores the shortcut
// unless the same address is there already.
Popup {
    id: sheet
    objectName: "addShortcutSheet"

    property MainNavControllerState nav: null
    property bool dark: true
    signal messageRequested(string text)

    function t(key) { return Catalog.text("main_nav", key) }
    function submit() {
        if (!sheet.nav || urlField.text.trim() === "")
            return
        if (sheet.nav.addShortcut(labelField.text, urlField.text))
            sheet.close()
        else
            sheet.messageRequested(sheet.t("shortcuts_already_added"))
    }

    parent: Overlay.overlay
    modal: true
    width: Math.min(parent ? parent.width : 600, 560)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 20
    onOpened: { urlField.text = ""; labelField.text = ""; urlField.forceActiveFocus() }

    background: Rectangle { color: sheet.dark ? "#1C1C1E" : "white"; radius: 20 }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: sheet.t("shortcuts_add")
            font.pixelSize: 18
            font.bold: true
            color: sheet.dark ? "white" : "#1C1C1E"
        }
        TextField {
            id: urlField
            objectName: "shortcutUrlField"
            Layout.fillWidth: true
            placeholderText: sheet.t("shortcut_url_hint")
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            onAccepted: sheet.submit()
        }
        TextField {
            id: labelField
            objectName: "shortcutLabelField"
            Layout.fillWidth: true
            placeholderText: sheet.t("shortcut_label_hint")
            onAccepted: sheet.submit()
        }
        Button {
            objectName: "addShortcutButton"
            Layout.fillWidth: true
            enabled: urlField.text.trim() !== ""
            text: sheet.t("shortcuts_add")
            onClicked: sheet.submit()
        }
    }
}
