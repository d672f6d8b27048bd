pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// In the top layout, while the field has focus: the suggestions over the whole start page body.
// A tap on the empty area or the close button ends the search.
Rectangle {
    id: overlay
    objectName: "searchOverlay"

    required property MainNavControllerState nav
    property bool dark: true
    readonly property var theme: overlay.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    signal seeAllRequested()

    color: overlay.theme.scaffold

    TapHandler { onTapped: overlay.nav.search.dismiss() }

    RoundButton {
        id: closeButton
        objectName: "searchOverlayClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        flat: true
        Accessible.name: Catalog.text("settings", "close")
        ToolTip.visible: closeButton.hovered
        ToolTip.text: Catalog.text("settings", "close")
        contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 20; color: overlay.theme.text }
        onClicked: overlay.nav.search.dismiss()
    }
    Flickable {
        anchors.top: closeButton.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: strip.height
        clip: true
        visible: overlay.nav.search.suggestions.length > 0
        onMovementStarted: overlay.nav.search.releaseFocus()
        SuggestionsStrip {
            id: strip
            width: parent.width
            suggestions: overlay.nav.search.suggestions
            dark: overlay.dark
            isRecent: overlay.nav.search.text.trim() === "" && overlay.nav.search.suggestions.length > 0
            onTapped: function(value, isSearch) { overlay.nav.search.tapSuggestionRow(value, isSearch) }
            onSeeAllRequested: overlay.seeAllRequested()
        }
    }
}
