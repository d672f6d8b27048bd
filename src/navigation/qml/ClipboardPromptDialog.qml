pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Ui

// Asked once: should copied links be detected? Closing it without a button counts as yes.
Dialog {
    id: dialog
    objectName: "clipboardPromptDialog"

    property bool dark: true
    readonly property var theme: dialog.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    signal answered(bool detect)
    property bool done: false

    function t(key) { return Catalog.text("browser_extra", key) }
    function answer(detect) {
        dialog.done = true
        dialog.close()
        dialog.answered(detect)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    width: Math.min(parent ? parent.width - 48 : 360, 440)
    padding: 20
    onAboutToShow: dialog.done = false
    onClosed: if (!dialog.done) { dialog.done = true; dialog.answered(true) }

    background: Rectangle { radius: 18; color: dialog.theme.card }
    contentItem: Column {
        spacing: 12
        Text {
            width: parent.width
            text: dialog.t("clipboard_detect_title")
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.WordWrap
            color: dialog.theme.text
        }
        Text {
            readonly property string hint: dialog.t("nav_clipboard_manage_hint")
            width: parent.width
            text: dialog.t("clipboard_detect_subtitle") + (hint !== "" && hint !== "nav_clipboard_manage_hint" ? "\n\n" + hint : "")
            wrapMode: Text.WordWrap
            font.pixelSize: 14
            color: dialog.theme.text
        }
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 12
        spacing: 8
        AccentButton { objectName: "clipboardDetectEnable"; text: dialog.t("clipboard_detect_enable_button"); onClicked: dialog.answer(true) }
        Button { objectName: "clipboardDetectDisable"; flat: true; text: dialog.t("clipboard_detect_disable_button"); onClicked: dialog.answer(false) }
    }
}
