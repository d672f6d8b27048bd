pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The add-site sheet: a search field whose text becomes a site, the autocomplete service's phrases
// as further sites, and a web search instead. At most three quarters of the window high.
ResponsiveBottomSheet {
    id: sheet
    objectName: "addSiteSheet"

    property bool dark: true
    property color accent: ThemeColorService.accent
    readonly property color textColor: ThemeColorService.colorsFor(sheet.dark).text
    readonly property color subColor: ThemeColorService.colorsFor(sheet.dark).textSecondary
    readonly property alias sheetState: addSite
    signal picked(string url, string title)
    signal webSearchRequested(string query)

    function t(key) { return Catalog.text("main_nav", key) }

    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    constraintMaxHeight: sheet.windowHeight * 0.75
    onAboutToShow: {
        addSite.open()
        field.text = ""
    }
    onOpened: field.forceActiveFocus()
    onClosed: addSite.close()

    AddSiteSheetState {
        id: addSite
        onPicked: function(url, title) {
            sheet.close()
            sheet.picked(url, title)
        }
        onWebSearchRequested: function(query) {
            sheet.close()
            sheet.webSearchRequested(query)
        }
    }

    Column {
        width: parent.width
        spacing: 12
        bottomPadding: 16
        Item {
            width: parent.width
            height: 20
            Rectangle { anchors.centerIn: parent; width: 40; height: 4; radius: 2; color: ThemeColorService.colorsFor(sheet.dark).inactiveMark }
        }
        Label {
            x: 20
            text: sheet.t("site_store_add_a_site")
            font.pixelSize: 18
            font.bold: true
            color: sheet.textColor
        }
        IconTextField {
            id: field
            objectName: "addSiteField"
            x: 16
            width: parent.width - 32
            startPadding: 40
            endPadding: 40
            placeholderText: sheet.t("site_store_search_hint")
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            onTextEdited: addSite.onChanged(field.text)
            onAccepted: addSite.commit(field.text)
            GlyphIcon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                glyph: PlatformGlyphs.search
                size: 18
                color: sheet.subColor
            }
            BusyIndicator {
                objectName: "addSiteLoading"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                padding: 0
                visible: addSite.loading
                running: addSite.loading
            }
            ToolButton {
                objectName: "addSiteClear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 32
                implicitHeight: 32
                visible: !addSite.loading && addSite.text.trim() !== ""
                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 16; color: sheet.subColor }
                onClicked: {
                    field.text = ""
                    addSite.onChanged("")
                }
            }
        }
        Repeater {
            model: addSite.rows
            delegate: ItemDelegate {
                id: row
                required property var modelData
                objectName: "addSiteRow_" + row.modelData.kind
                width: sheet.width
                height: 60
                onClicked: {
                    if (row.modelData.kind === "search")
                        addSite.chooseWebSearch(row.modelData.value)
                    else
                        addSite.commit(row.modelData.value)
                }
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        radius: 10
                        color: ThemeColorService.colorsFor(sheet.dark).chip
                        FaviconImage {
                            visible: row.modelData.kind !== "search"
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            url: row.modelData.url
                        }
                        GlyphIcon {
                            visible: row.modelData.kind === "search"
                            anchors.centerIn: parent
                            glyph: PlatformGlyphs.globe
                            size: 20
                            color: sheet.subColor
                        }
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            width: parent.width
                            text: row.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 14
                            color: sheet.textColor
                        }
                        Label {
                            width: parent.width
                            text: row.modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 12
                            color: sheet.subColor
                        }
                    }
                    GlyphIcon {
                        glyph: row.modelData.kind === "add" ? PlatformGlyphs.addCircle
                             : row.modelData.kind === "search" ? PlatformGlyphs.openInNew : PlatformGlyphs.add
                        size: 20
                        color: row.modelData.kind === "add" ? sheet.accent : sheet.subColor
                    }
                }
            }
        }
    }
}
