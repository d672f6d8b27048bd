pragma ComponentBehavior: Bound
import QtQuick
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The rows under the search field: searches (accent glyph) and visited pages (grey glyph, an
// open-in-new mark); for an empty field a "Recent" heading with "See all".
Column {
    id: strip
    objectName: "suggestionsStrip"

    property var suggestions: []
    property bool dark: true
    readonly property var theme: strip.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool isRecent: false
    property color background: "transparent"
    property color accent: ThemeColorService.accent
    signal tapped(string value, bool isSearch)
    signal seeAllRequested()

    visible: strip.suggestions.length > 0

    function t(key) { return Catalog.text("main_nav", key) }

    Rectangle { width: strip.width; height: 1; color: strip.theme.overlay }
    Item {
        visible: strip.isRecent
        width: strip.width
        height: strip.isRecent ? 36 : 0
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: strip.t("shortcuts_recent")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: strip.theme.textSecondary
        }
        Text {
            objectName: "suggestionsSeeAll"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: strip.t("shortcuts_see_all")
            font.pixelSize: 13
            color: strip.accent
            TapHandler { onTapped: strip.seeAllRequested() }
        }
    }
    Repeater {
        model: strip.suggestions
        delegate: Rectangle {
            id: rowItem
            objectName: "suggestionRow"
            required property var modelData
            required property int index
            width: strip.width
            height: 44
            color: rowTap.pressed ? strip.theme.overlay : strip.background
            GlyphIcon {
                id: rowGlyph
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                glyph: rowItem.modelData.isSearch ? PlatformGlyphs.search : PlatformGlyphs.history
                size: 18
                color: rowItem.modelData.isSearch ? strip.accent : strip.theme.textSecondary
            }
            Text {
                anchors.left: rowGlyph.right
                anchors.leftMargin: 12
                anchors.right: openMark.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: rowItem.modelData.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                color: strip.theme.text
            }
            GlyphIcon {
                id: openMark
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                visible: !rowItem.modelData.isSearch
                glyph: PlatformGlyphs.openInNew
                size: 14
                color: strip.theme.textSecondary
            }
            TapHandler { id: rowTap; onTapped: strip.tapped(rowItem.modelData.value, rowItem.modelData.isSearch) }
        }
    }
}
