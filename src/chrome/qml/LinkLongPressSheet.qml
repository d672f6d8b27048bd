pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Browser
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The sheet of a press on a link: open it in a new or a background tab, copy, share or save it.
// Every row closes the sheet first and then acts on the full address and text it opened with.
PressSheetCard {
    id: sheet
    objectName: "linkLongPressSheet"
    property PlatformBrowserPageState page: null
    property BrowserPageChromeState chromeState: null
    property BrowserTab tab: null
    property string url
    property string text

    function show(tab, url, text) {
        sheet.tab = tab
        sheet.url = url
        sheet.text = text
        sheet.open()
    }
    function t(key) { return Catalog.text("browser_extra", key) }
    function act(work) {
        sheet.close()
        if (sheet.page && sheet.page.mounted)
            work()
    }

    header: Column {
        width: parent.width
        spacing: 2
        Label {
            objectName: "linkSheetText"
            width: parent.width
            visible: sheet.text !== ""
            text: sheet.page.pageTools.shortenForSheet(sheet.text)
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: sheet.primary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Label {
            objectName: "linkSheetUrl"
            width: parent.width
            text: sheet.page.pageTools.shortenForSheet(sheet.url)
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: sheet.secondary
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
        }
    }

    LinkSheetTile {
        objectName: "linkOpenNewTab"
        glyph: PlatformGlyphs.stock("open_in_new")
        label: sheet.t("link_open_new_tab")
        colour: sheet.primary
        onTapped: sheet.act(function() { sheet.page.pageTabs.openChildTab(sheet.url, sheet.tab, true) })
    }
    LinkSheetTile {
        objectName: "linkOpenBackground"
        glyph: PlatformGlyphs.stock("tab")
        label: sheet.t("link_open_background")
        colour: sheet.primary
        onTapped: sheet.act(function() { sheet.page.pageTabs.openChildTab(sheet.url, sheet.tab, false) })
    }
    LinkSheetTile {
        objectName: "linkCopy"
        glyph: PlatformGlyphs.copy
        label: sheet.t("link_copy")
        colour: sheet.primary
        onTapped: sheet.act(function() { sheet.page.pageTools.copyText(sheet.url, "link_copied") })
    }
    LinkSheetTile {
        objectName: "linkShare"
        glyph: PlatformGlyphs.stock("share")
        label: sheet.t("link_share")
        colour: sheet.primary
        onTapped: sheet.act(function() { if (sheet.chromeState) sheet.chromeState.shareLink(sheet.url) })
    }
    LinkSheetTile {
        objectName: "linkSave"
        glyph: PlatformGlyphs.stock("bookmark_add")
        label: sheet.t("link_save")
        colour: sheet.primary
        onTapped: sheet.act(function() { sheet.page.pageLibrary.saveLinkForLater(sheet.url, sheet.text) })
    }
}
