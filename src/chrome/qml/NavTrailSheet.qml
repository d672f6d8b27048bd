pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Ui

// The active tab's back history (newest first) or forward history; a tap opens that page in the tab.
ResponsiveBottomSheet {
    id: sheet
    objectName: "navTrailSheet"

    property bool dark: false
    property bool forward: false
    property var entries: []
    signal chosen(string url)

    backgroundColor: sheet.dark ? "#1C1C1E" : "white"

    Column {
        width: parent.width
        Item { width: 1; height: 10 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36; height: 4; radius: 2
            color: sheet.dark ? "#48484A" : "#D1D1D6"
        }
        Item { width: 1; height: 8 }
        ListView {
            width: parent.width
            height: contentHeight
            interactive: false
            model: sheet.entries
            delegate: Item {
                id: trailRow
                objectName: "navTrailRow"
                required property string modelData
                width: ListView.view.width
                height: 48
                Row {
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 14
                    GlyphIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: sheet.forward ? PlatformGlyphs.forward : PlatformGlyphs.back
                        size: 18
                        color: sheet.dark ? "#AEAEB2" : "#6C6C70"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: sheet.width - 80
                        text: trailRow.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: 14
                        color: sheet.dark ? "white" : "#0A0A0A"
                    }
                }
                TapHandler { onTapped: sheet.chosen(trailRow.modelData) }
            }
        }
        Item { width: 1; height: 12 }
    }
}
