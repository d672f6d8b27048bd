pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The copied-link card at the bottom of the start page: the platform, the address, an open and a
// close button. Only the two buttons take taps.
Rectangle {
    id: pill
    objectName: "clipboardPill"

    required property MainNavControllerState nav
    property bool dark: true
    readonly property var theme: pill.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property color tint: pill.nav.pill.platformColor.valid ? pill.nav.pill.platformColor : ThemeColorService.accent
    // A near-black platform colour on the dark theme reads as white.
    readonly property bool veryDark: pill.dark && pill.nav.pill.luminance < 0.04

    visible: pill.nav.pill.visible && pill.nav.pill.url !== ""
    height: 58
    radius: 16
    color: pill.theme.card
    border.width: 1
    border.color: pill.theme.outline

    Rectangle {
        id: mark
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 34; height: 34; radius: 10
        color: Qt.alpha(pill.veryDark ? pill.theme.text : pill.tint, pill.veryDark ? 0.12 : pill.dark ? 0.22 : 0.12)
        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.link; size: 18; color: ThemeColorService.readableOn(pill.tint, pill.theme.card) }
    }
    Column {
        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.right: openButton.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "clipboardPillTitle"
            width: parent.width
            text: Catalog.text("main_nav", "pill_title") + " · " + pill.nav.pill.platformName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 12
            font.bold: true
            color: pill.theme.text
        }
        Text {
            width: parent.width
            text: pill.nav.pill.address
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 11
            color: pill.theme.textSecondary
        }
    }
    RoundButton {
        id: openButton
        objectName: "clipboardPillOpen"
        anchors.right: closeButton.left
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        ToolTip.visible: openButton.hovered
        ToolTip.text: Catalog.text("main_nav", "pill_open")
        contentItem: GlyphIcon { glyph: PlatformGlyphs.openInNew; size: 19; color: ThemeColorService.readableOn(pill.tint, pill.theme.card) }
        onClicked: pill.nav.pill.tap()
    }
    RoundButton {
        id: closeButton
        objectName: "clipboardPillClose"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        Accessible.name: Catalog.text("settings", "close")
        contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 17; color: pill.theme.textSecondary }
        onClicked: pill.nav.pill.dismiss()
    }
}
