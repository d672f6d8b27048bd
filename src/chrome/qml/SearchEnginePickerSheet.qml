pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Ui

// The browser page's engine picker: the nine built-in engines in their fixed order; the stored one
// is marked while AI answers are off. A tap turns AI answers off, picks the engine and closes.
ResponsiveBottomSheet {
    id: sheet
    objectName: "searchEnginePickerSheet"

    property bool dark: false
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property var rows: []
    property string title: ""
    signal chosen(string id)

    backgroundColor: sheet.theme.card

    Column {
        width: parent.width
        Item { width: 1; height: 10 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36; height: 4; radius: 2
            color: sheet.theme.divider
        }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 20
            height: 48
            spacing: 10
            GlyphIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: PlatformGlyphs.stock("public")
                size: 22
                color: ThemeColorService.readableOn(sheet.theme.webStoreMark, sheet.theme.card)
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.title
                font.pixelSize: 17
                font.bold: true
                color: sheet.theme.text
            }
        }
        Rectangle { width: parent.width; height: 1; color: sheet.theme.divider }
        Repeater {
            model: sheet.rows
            delegate: Item {
                id: engineRow
                objectName: "engine-" + engineRow.modelData.id
                required property var modelData
                required property int index
                readonly property bool selected: engineRow.modelData.selected
                width: sheet.width
                height: 56
                NavEngineIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28; height: 28
                    glyphSize: 28
                    // Pictures are fetched only while the sheet shows.
                    logoUrl: sheet.visible ? engineRow.modelData.favicon : ""
                    onTapped: sheet.chosen(engineRow.modelData.id)
                }
                Text {
                    objectName: "engineName"
                    anchors.left: parent.left
                    anchors.leftMargin: 64
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 64 - 48
                    text: engineRow.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: engineRow.selected ? Font.Bold : Font.Medium
                    color: engineRow.selected ? ThemeColorService.accent : sheet.theme.text
                }
                GlyphIcon {
                    objectName: "engineCheck"
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: engineRow.selected
                    glyph: PlatformGlyphs.check
                    size: 20
                    color: ThemeColorService.accent
                }
                Rectangle {
                    visible: engineRow.index < sheet.rows.length - 1
                    anchors.left: parent.left
                    anchors.leftMargin: 68
                    anchors.bottom: parent.bottom
                    width: parent.width - 68
                    height: 1
                    color: sheet.theme.divider
                }
                TapHandler { onTapped: sheet.chosen(engineRow.modelData.id) }
            }
        }
        Item { width: 1; height: 8 }
    }
}
