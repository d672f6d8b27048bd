pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// What to do with a copied link: save its media, open it in the browser, or keep it in the saved links.
ResponsiveBottomSheet {
    id: sheet
    objectName: "linkActionSheet"

    property MainNavControllerState nav: null
    property bool dark: true
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property string url: ""
    property color accent: ThemeColorService.accent
    readonly property string label: sheet.nav ? sheet.nav.pill.sheetLabel(sheet.url) : ""
    signal saveLinkRequested(string url)

    backgroundColor: sheet.theme.card

    function show(url) {
        sheet.url = url
        sheet.open()
    }
    function then(action) {
        const target = sheet.url
        sheet.close()
        action(target)
    }

    component ActionRow: Item {
        id: actionRow
        property var glyph
        property color boxColor
        property color glyphColor
        property string title: ""
        property string subtitle: ""
        property bool dark: true
        signal clicked()
        width: parent ? parent.width : 0
        height: 60
        Rectangle {
            id: box
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 38; height: 38; radius: 10
            color: actionRow.boxColor
            GlyphIcon { anchors.centerIn: parent; glyph: actionRow.glyph; size: 20; color: actionRow.glyphColor }
        }
        Column {
            anchors.left: box.right
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            Text { textFormat: Text.PlainText; text: actionRow.title; font.pixelSize: 14; font.weight: Font.Medium; color: (actionRow.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).text }
            Text { visible: actionRow.subtitle !== ""; text: actionRow.subtitle; textFormat: Text.PlainText; font.pixelSize: 12; color: (actionRow.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).textSecondary }
        }
        TapHandler { onTapped: actionRow.clicked() }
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
                height: 18
                Rectangle { anchors.centerIn: parent; width: 36; height: 4; radius: 2; color: sheet.theme.divider }
            }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 20
                width: parent.width - 40
                spacing: 8
                Rectangle {
                    height: 20
                    width: badge.implicitWidth + 12
                    radius: 6
                    color: Qt.alpha(sheet.accent, sheet.dark ? 0.22 : 0.10)
                    Text { id: badge; textFormat: Text.PlainText; objectName: "linkSheetLabel"; anchors.centerIn: parent; text: sheet.label; font.pixelSize: 11; font.bold: true; color: sheet.accent }
                }
                Text {
                    objectName: "linkSheetAddress"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 80
                    text: sheet.nav ? sheet.nav.pill.sheetAddress(sheet.url) : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: sheet.theme.textSecondary
                }
            }
            Item { width: 1; height: 14 }
            Rectangle { width: parent.width; height: 1; color: sheet.theme.divider }
            ActionRow {
                objectName: "linkSheetSaveMedia"
                dark: sheet.dark
                glyph: PlatformGlyphs.download
                boxColor: Qt.alpha(sheet.accent, 0.12)
                glyphColor: sheet.accent
                title: Catalog.text("main_nav", "pill_open")
                subtitle: Catalog.text("main_nav", "more_save_media_from", {site: sheet.label})
                onClicked: sheet.then(function(url) { sheet.nav.openMediaSaver(url) })
            }
            ActionRow {
                objectName: "linkSheetBrowser"
                dark: sheet.dark
                glyph: PlatformGlyphs.openInNew
                boxColor: Qt.alpha(sheet.theme.textSecondary, 0.12)
                glyphColor: sheet.theme.textSecondary
                title: Catalog.text("main_nav", "pill_browser")
                onClicked: sheet.then(function(url) { sheet.nav.openBrowser(url) })
            }
            ActionRow {
                objectName: "linkSheetSaveLink"
                dark: sheet.dark
                glyph: PlatformGlyphs.bookmark
                boxColor: Qt.alpha(sheet.theme.warning, 0.12)
                glyphColor: ThemeColorService.readableOn(sheet.theme.warning, sheet.theme.card)
                title: Catalog.text("link_storage", "save_link")
                onClicked: sheet.then(function(url) { sheet.saveLinkRequested(url) })
            }
            Item { width: 1; height: 12 }
        }
    }
}
