pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The bookmarks sheet: every bookmark with its domain mark; a tap opens it in the browser, the
// three-dot menu opens or removes it.
ResponsiveBottomSheet {
    id: sheet
    objectName: "bookmarksSheet"

    property MainNavControllerState nav: null
    property bool dark: true
    property color accent: ScreenTheme.accentText
    readonly property var rows: sheet.nav ? sheet.nav.lists.bookmarkRows : []
    property var menuRow: null

    backgroundColor: (sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).card
    constraintMaxHeight: sheet.windowHeight * 0.92

    function t(key) { return Catalog.text("main_nav", key) }
    function openUrl(url) {
        menu.close()
        sheet.finish(url)
        sheet.nav.openBrowser(url)
    }
    function remove(url) {
        menu.close()
        sheet.nav.lists.removeBookmark(url)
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
                    text: sheet.t("bookmarks_title")
                    font.pixelSize: 22
                    font.bold: true
                    color: ScreenTheme.colors.text
                }
                RoundButton {
                    objectName: "bookmarksClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 20; color: ScreenTheme.colors.text }
                    onClicked: sheet.finish(null)
                }
            }
            Rectangle { width: parent.width; height: 1; color: ScreenTheme.colors.divider }
            Column {
                objectName: "bookmarksEmpty"
                visible: sheet.rows.length === 0
                width: parent.width
                topPadding: 48
                bottomPadding: 48
                spacing: 8
                GlyphIcon { anchors.horizontalCenter: parent.horizontalCenter; glyph: PlatformGlyphs.bookmark; size: 56; color: ScreenTheme.colors.textSecondary }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: sheet.t("bookmarks_empty"); font.pixelSize: 15; color: ScreenTheme.colors.text }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: sheet.t("bookmarks_hint"); font.pixelSize: 13; color: ScreenTheme.colors.textSecondary }
            }
            Repeater {
                model: sheet.rows
                delegate: Item {
                    id: bookmarkRow
                    objectName: "bookmarkRow"
                    required property var modelData
                    width: sheet.width
                    height: 60
                    LibraryRowBadge {
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40; height: 40; radius: 10
                        initial: bookmarkRow.modelData.initial
                        tint: bookmarkRow.modelData.color
                    }
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 76
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 76 - 56
                        Text {
                            width: parent.width
                            text: bookmarkRow.modelData.shownTitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            color: ScreenTheme.colors.text
                        }
                        Text {
                            width: parent.width
                            text: bookmarkRow.modelData.domain
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: ScreenTheme.colors.textSecondary
                        }
                    }
                    KeyStop { name: bookmarkRow.modelData.shownTitle; onActivated: sheet.openUrl(bookmarkRow.modelData.url) }
                    TapHandler { onTapped: sheet.openUrl(bookmarkRow.modelData.url) }
                    RoundButton {
                        objectName: "bookmarkMenuButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        flat: true
                        contentItem: GlyphIcon { glyph: PlatformGlyphs.moreVertical; size: 20; color: ScreenTheme.colors.textSecondary }
                        onClicked: { sheet.menuRow = bookmarkRow.modelData; menu.open() }
                    }
                }
            }
            Item { width: 1; height: 16 }
        }
    }

    // The small sheet of one bookmark.
    ResponsiveBottomSheet {
        id: menu
        objectName: "bookmarkMenu"
        backgroundColor: ScreenTheme.colors.card
        Column {
            width: parent.width
            topPadding: 8
            bottomPadding: 8
            ItemDelegate {
                objectName: "bookmarkOpen"
                width: parent.width
                focusPolicy: Qt.StrongFocus
                text: sheet.t("bookmarks_open")
                icon.color: sheet.accent
                onClicked: sheet.openUrl(sheet.menuRow.url)
            }
            ItemDelegate {
                objectName: "bookmarkRemove"
                width: parent.width
                focusPolicy: Qt.StrongFocus
                text: sheet.t("bookmarks_remove")
                onClicked: sheet.remove(sheet.menuRow.url)
            }
        }
    }
}
