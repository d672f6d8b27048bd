pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// "Quit app": closes the whole app (audio, downloads, background work) only on "Quit now".
Dialog {
    id: dialog
    objectName: "quitDialog"

    property bool dark: true
    readonly property var theme: dialog.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    signal answered(bool quit)

    function t(key) { return Catalog.text("main_nav", key) }
    function answer(quit) {
        dialog.close()
        dialog.answered(quit)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    width: Math.min(parent ? parent.width - 48 : 360, 420)
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onRejected: dialog.answered(false)

    background: Rectangle { radius: 18; color: dialog.theme.card }
    header: Row {
        padding: 20
        spacing: 12
        Rectangle {
            width: 36; height: 36; radius: 10
            color: Qt.alpha(ThemeColorService.destructive, 0.15)
            GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("power_settings_new"); size: 20; color: ThemeColorService.readableOn(ThemeColorService.destructive, dialog.theme.card) }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.t("nav_power_off")
            font.pixelSize: 18
            font.bold: true
            color: dialog.theme.text
        }
    }
    contentItem: Text {
        text: dialog.t("nav_power_off_confirm")
        wrapMode: Text.WordWrap
        font.pixelSize: 14
        color: dialog.theme.text
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 16
        spacing: 8
        Button {
            objectName: "quitNow"
            text: dialog.t("nav_quit_now")
            font.bold: true
            Material.foreground: ThemeColorService.textOn(ThemeColorService.destructive)
            background: Rectangle { radius: 10; color: ThemeColorService.destructive }
            onClicked: dialog.answer(true)
        }
        Button {
            objectName: "quitCancel"
            flat: true
            text: dialog.t("nav_cancel")
            onClicked: dialog.answer(false)
        }
    }
}
