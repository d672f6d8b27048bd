pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The history sheet: the newest visits under their day headings; a tap opens one in the browser,
// its close button removes it; "Delete browsing data…" empties the history.
ResponsiveBottomSheet {
    id: sheet
    objectName: "historySheet"

    property MainNavControllerState nav: null
    property bool dark: true
    property color accent: ScreenTheme.accentText
    readonly property var groups: sheet.nav ? sheet.nav.lists.historyGroups : []

    backgroundColor: (sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).card
    constraintMaxHeight: sheet.windowHeight * 0.92

    function t(key) { return Catalog.text("main_nav", key) }
    function openUrl(url) {
        sheet.finish(url)
        sheet.nav.openBrowser(url)
    }

    // The body is made the first time the sheet opens.
    property bool made: false
    onAboutToShow: sheet.made = true
    Repeater {
        model: sheet.made ? 1 : 0
        delegate: Column {
            width: sheet.contentItem.width
            Item {
                width: parent.width
                height: 60
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.t("history_title")
                    font.pixelSize: 22
                    font.bold: true
                    color: ScreenTheme.colors.text
                }
                RoundButton {
                    objectName: "historyClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 20; color: ScreenTheme.colors.text }
                    onClicked: sheet.finish(null)
                }
            }
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 20
                width: parent.width - 40
                wrapMode: Text.WordWrap
                text: sheet.t("history_sub")
                font.pixelSize: 12
                color: ScreenTheme.colors.textSecondary
            }
            Text {
                objectName: "historyDeleteAll"
                anchors.left: parent.left
                anchors.leftMargin: 20
                topPadding: 8
                bottomPadding: 12
                text: sheet.t("history_delete")
                font.pixelSize: 14
                color: sheet.accent
                KeyStop { name: parent.text; onActivated: sheet.nav.lists.clearHistory() }
                TapHandler { onTapped: sheet.nav.lists.clearHistory() }
            }
            Rectangle { width: parent.width; height: 1; color: ScreenTheme.colors.divider }
            Column {
                objectName: "historyEmpty"
                visible: sheet.nav !== null && sheet.nav.lists.history.length === 0
                width: parent.width
                topPadding: 48
                bottomPadding: 48
                spacing: 8
                GlyphIcon { anchors.horizontalCenter: parent.horizontalCenter; glyph: PlatformGlyphs.history; size: 56; color: ScreenTheme.colors.textSecondary }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: sheet.t("history_empty"); font.pixelSize: 15; color: ScreenTheme.colors.text }
            }
            Repeater {
                model: sheet.groups
                delegate: Column {
                    id: group
                    objectName: "historyGroup"
                    required property var modelData
                    width: sheet.width
                    Text {
                        textFormat: Text.PlainText
                        objectName: "historyGroupLabel"
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        topPadding: 14
                        bottomPadding: 6
                        text: group.modelData.label
                        font.pixelSize: 13
                        color: ScreenTheme.colors.textSecondary
                    }
                    Repeater {
                        model: group.modelData.items
                        delegate: Item {
                            id: historyRow
                            objectName: "historyRow"
                            required property var modelData
                            width: sheet.width
                            height: 52
                            LibraryRowBadge {
                                anchors.left: parent.left
                                anchors.leftMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                width: 36; height: 36; radius: 18
                                filled: true
                                fontSize: 15
                                initial: historyRow.modelData.initial
                                tint: historyRow.modelData.color
                            }
                            Column {
                                anchors.left: parent.left
                                anchors.leftMargin: 70
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 70 - 52
                                Text {
                                    width: parent.width
                                    text: historyRow.modelData.shownTitle
                                    textFormat: Text.PlainText
                                    // A page's title and its site start on the leading side,
                                    // whatever their script.
                                    horizontalAlignment: Text.AlignLeft
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 14
                                    color: ScreenTheme.colors.text
                                }
                                Text {
                                    width: parent.width
                                    text: historyRow.modelData.domain
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignLeft
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: ScreenTheme.colors.textSecondary
                                }
                            }
                            KeyStop { name: historyRow.modelData.shownTitle; onActivated: sheet.openUrl(historyRow.modelData.url) }
                            TapHandler { onTapped: sheet.openUrl(historyRow.modelData.url) }
                            RoundButton {
                                objectName: "historyRemove"
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                flat: true
                                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 20; color: ScreenTheme.colors.textSecondary }
                                onClicked: sheet.nav.lists.removeHistoryEntry(historyRow.modelData.url, historyRow.modelData.title,
                                                                        historyRow.modelData.timestamp)
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 24 }
        }
    }
}
