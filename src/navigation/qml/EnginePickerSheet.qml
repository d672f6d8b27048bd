pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The search-engine picker: the built-in engines, then the user's own, as they are when it opens;
// the chosen one is checked (none while AI answers are on). A tap chooses and closes.
ResponsiveBottomSheet {
    id: sheet
    objectName: "enginePickerSheet"

    property MainNavControllerState nav: null
    property bool dark: true
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property color accent: ThemeColorService.accent
    property var rows: []

    backgroundColor: sheet.theme.card
    onAboutToShow: {
        sheet.made = true
        sheet.rows = sheet.nav ? sheet.nav.search.enginePickerRows() : []
    }

    function choose(index) {
        sheet.nav.search.chooseEngine(sheet.rows[index].id)
        sheet.finish(sheet.rows[index].id)
    }

    // The body is made the first time the sheet opens.
    property bool made: false
    Repeater {
        model: sheet.made ? 1 : 0
        delegate: Column {
            width: sheet.contentItem.width
            Item { width: 1; height: 10 }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36; height: 4; radius: 2
                color: sheet.theme.divider
            }
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 20
                height: 48
                verticalAlignment: Text.AlignVCenter
                text: Catalog.text("search_engine", "choose_engine")
                font.pixelSize: 17
                font.bold: true
                color: sheet.theme.text
            }
            Rectangle { width: parent.width; height: 1; color: sheet.theme.divider }
            Repeater {
                model: sheet.rows
                delegate: Item {
                    id: engineRow
                    objectName: "engineRow"
                    required property var modelData
                    required property int index
                    width: sheet.width
                    height: 56
                    NavEngineIcon {
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28; height: 28
                        glyphSize: 28
                        logoUrl: engineRow.modelData.logo
                        pageUrl: engineRow.modelData.page
                        onTapped: sheet.choose(engineRow.index)
                    }
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 64
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 64 - 48
                        text: engineRow.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.bold: engineRow.modelData.selected
                        color: engineRow.modelData.selected ? sheet.accent : sheet.theme.text
                    }
                    GlyphIcon {
                        objectName: "engineCheck"
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        visible: engineRow.modelData.selected
                        glyph: PlatformGlyphs.check
                        size: 20
                        color: sheet.accent
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.leftMargin: 68
                        anchors.bottom: parent.bottom
                        width: parent.width - 68
                        height: 1
                        color: sheet.theme.divider
                    }
                    TapHandler { onTapped: sheet.choose(engineRow.index) }
                }
            }
            Item { width: 1; height: 8 }
        }
    }
}
