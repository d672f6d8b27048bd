pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.Navigation
import Corvane.Ui

// One recent page: its title (else its host, else its address), the host below a title, a clock
// in front and an open arrow behind. A tap hands on the address, never the title.
Item {
    id: row
    required property var entry
    required property color primary
    required property color secondary
    signal tapped(string url)

    readonly property string url: row.entry.url || ""
    readonly property string title: row.entry.title || ""
    readonly property string host: row.entry.host || ""

    objectName: "recentRow"
    implicitHeight: 52

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12
        GlyphIcon { glyph: PlatformGlyphs.history; size: 17; color: row.secondary }
        Column {
            Layout.fillWidth: true
            Text {
                objectName: "recentMain"
                width: parent.width
                text: row.title !== "" ? row.title : (row.host !== "" ? row.host : row.url)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                color: row.primary
            }
            Text {
                objectName: "recentHost"
                visible: row.title !== "" && row.host !== ""
                width: parent.width
                text: row.host
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: row.secondary
            }
        }
        GlyphIcon { glyph: PlatformGlyphs.stock("north_west"); size: 13; color: row.secondary }
    }
    TapHandler { onTapped: row.tapped(row.url) }
}
