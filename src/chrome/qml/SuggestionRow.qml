pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.Navigation
import Corvane.Ui

// One suggestion: the typed text first (search glyph in the accent, semi-bold), then history
// matches and web suggestions (a globe for an address-like text, else a clock) with an open arrow.
Item {
    id: row
    required property string text
    required property bool first
    // "globe" or "history" for the rows after the first.
    required property string glyphKind
    required property color primary
    required property color secondary
    signal tapped(string text)

    objectName: "suggestionRow"
    implicitHeight: 44

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12
        GlyphIcon {
            objectName: "suggestionGlyph"
            readonly property string kind: row.first ? "search" : row.glyphKind
            glyph: kind === "search" ? PlatformGlyphs.search : kind === "globe" ? PlatformGlyphs.stock("public") : PlatformGlyphs.history
            size: 17
            color: row.first ? ThemeColorService.accent : row.secondary
        }
        Text {
            Layout.fillWidth: true
            text: row.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 15
            font.weight: row.first ? Font.DemiBold : Font.Normal
            color: row.primary
        }
        GlyphIcon {
            visible: !row.first
            glyph: PlatformGlyphs.stock("north_west")
            size: 13
            color: row.secondary
        }
    }
    TapHandler { onTapped: row.tapped(row.text) }
}
