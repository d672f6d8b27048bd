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
    property color accent: "#2979FF"
    property bool dark: true
    signal clicked()
    height: 52
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: urlRow.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)
    GlyphIcon { id: urlGlyph; x: 14; anchors.verticalCenter: parent.verticalCenter; glyph: urlRow.glyph; size: 16; color: urlRow.accent }
    Column {
        anchors.left: urlGlyph.right
        anchors.leftMargin: 12
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Text { width: parent.width; text: urlRow.title; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 13; font.weight: Font.Medium; color: urlRow.dark ? "white" : "#111111" }
        Text { width: parent.width; text: urlRow.subtitle; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 11; color: "#8E8E93" }
    }
    GlyphIcon { id: chevron; anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; glyph: PlatformGlyphs.chevronRight; size: 18; color: "#8E8E93" }
    TapHandler { onTapped: urlRow.clicked() }
}
