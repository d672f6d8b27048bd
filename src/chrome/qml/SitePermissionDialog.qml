pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// Asks whether a site may use what it requested: one line per capability, Block or Allow. Any way
// of closing it other than Allow answers no. Each request gets its own dialog.
Dialog {
    id: dialog
    objectName: "sitePermissionDialog"
    required property string host
    required property var capabilities
    property bool allowed: false
    signal answered(bool allowed)

    function t(key) { return Catalog.text("browser_extra", key) }
    function capName(word) {
        switch (word) {
        case "camera": return dialog.t("site_cap_camera")
        case "microphone": return dialog.t("site_cap_microphone")
        case "location": return dialog.t("site_cap_location")
        case "notifications": return dialog.t("site_cap_notifications")
        case "popups": return dialog.t("site_cap_popups")
        case "javascript": return dialog.t("site_cap_javascript")
        case "cookies": return dialog.t("site_cap_cookies")
        case "autoplay": return dialog.t("site_cap_autoplay")
        }
        return word
    }
    function capIcon(word) {
        switch (word) {
        case "camera": return "videocam"
        case "microphone": return "mic"
        case "location": return "location_on"
        case "notifications": return "notifications"
        case "popups": return "web_asset"
        case "javascript": return "code"
        case "cookies": return "cookie"
        case "autoplay": return "play_circle"
        }
        return "help"
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    closePolicy: Popup.CloseOnEscape
    title: dialog.t("site_perm_title")
    onClosed: {
        dialog.answered(dialog.allowed)
        dialog.destroy()
    }

    ColumnLayout {
        spacing: 10
        width: Math.min(dialog.parent ? dialog.parent.width - 96 : 360, 380)
        Label {
            objectName: "sitePermissionText"
            Layout.fillWidth: true
            text: Catalog.text("browser_extra", "site_perm_subtitle", {host: dialog.host})
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Repeater {
            model: dialog.capabilities
            delegate: RowLayout {
                id: line
                required property string modelData
                objectName: "sitePermissionLine"
                spacing: 10
                GlyphIcon {
                    glyph: PlatformGlyphs.stock(dialog.capIcon(line.modelData))
                    size: 18
                    color: ThemeColorService.accent
                }
                Label {
                    text: dialog.capName(line.modelData)
                    textFormat: Text.PlainText
                }
            }
        }
    }

    footer: DialogButtonBox {
        DialogButton {
            objectName: "sitePermissionBlock"
            text: dialog.t("site_perm_block")
            onClicked: {
                dialog.allowed = false
                dialog.close()
            }
        }
        AccentButton {
            objectName: "sitePermissionAllow"
            text: dialog.t("site_perm_allow")
            font.bold: true
            onClicked: {
                dialog.allowed = true
                dialog.close()
            }
        }
    }
}
