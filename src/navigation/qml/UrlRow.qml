pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Navigation
import Corvane.Ui

// A card row of a page: the glyph, the title over the address's host, a chevron.
Rectangle {
    id: urlRow
    property string title: ""
    property string subtitle: ""
    property var glyph
    property color accent: ThemeColorService.accent
    property bool dark: true
    readonly property var theme: urlRow.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    signal clicked()
    height: 52
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: urlRow.theme.outline
    GlyphIcon { id: urlGlyph; x: 14; anchors.verticalCenter: parent.verticalCenter; glyph: urlRow.glyph; size: 16; color: urlRow.accent }
    Column {
        anchors.left: urlGlyph.right
        anchors.leftMargin: 12
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Text { width: parent.width; text: urlRow.title; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 13; font.weight: Font.Medium; color: urlRow.theme.text }
        Text { width: parent.width; text: urlRow.subtitle; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 11; color: urlRow.theme.textSecondary }
    }
    GlyphIcon { id: chevron; anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; glyph: PlatformGlyphs.chevronRight; size: 18; color: urlRow.theme.textSecondary }
    KeyStop { name: urlRow.title; onActivated: urlRow.clicked() }
    TapHandler { onTapped: urlRow.clicked() }
}
