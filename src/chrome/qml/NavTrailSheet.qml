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
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool forward: false
    property var entries: []
    signal chosen(string url)

    backgroundColor: sheet.theme.card

    Column {
        width: parent.width
        Item { width: 1; height: 10 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36; height: 4; radius: 2
            color: sheet.theme.divider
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
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 14
                    GlyphIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: sheet.forward ? PlatformGlyphs.forward : PlatformGlyphs.back
                        size: 18
                        color: sheet.theme.textSecondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: sheet.width - 80
                        text: trailRow.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: 14
                        color: sheet.theme.text
                    }
                }
                TapHandler { onTapped: sheet.chosen(trailRow.modelData) }
            }
        }
        Item { width: 1; height: 12 }
    }
}
