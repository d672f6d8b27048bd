pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Browser
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The sheet of a press on an image: open it here or in a new tab, download it, copy its address,
// share it or search with it. Every row closes the sheet first and then acts.
PressSheetCard {
    id: sheet
    objectName: "imageLongPressSheet"
    property PlatformBrowserPageState page: null
    property BrowserPageChromeState chromeState: null
    property BrowserTab tab: null
    property string url
    property string title
    property string host

    function show(tab, url, title, host) {
        sheet.tab = tab
        sheet.url = url
        sheet.title = title
        sheet.host = host
        sheet.open()
    }
    function t(key) { return Catalog.text("browser_extra", key) }
    function act(work) {
        sheet.close()
        if (sheet.page && sheet.page.mounted)
            work()
    }

    header: Row {
        width: parent.width
        spacing: 12
        Rectangle {
            width: 42
            height: 42
            radius: 10
            color: Qt.alpha(ThemeColorService.success, 0.14)
            GlyphIcon {
                anchors.centerIn: parent
                glyph: PlatformGlyphs.image
                size: 22
                color: ThemeColorService.readableOn(ThemeColorService.success, sheet.theme.card)
            }
        }
        Column {
            width: parent.width - 54
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                objectName: "imageSheetTitle"
                width: parent.width
                text: sheet.title !== "" ? sheet.title : sheet.t("image_menu_title")
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: sheet.primary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                objectName: "imageSheetHost"
                width: parent.width
                visible: sheet.host !== ""
                text: sheet.host
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: sheet.secondary
                elide: Text.ElideRight
            }
        }
    }

    LinkSheetTile {
        objectName: "imageOpen"
        glyph: PlatformGlyphs.stock("open_in_new")
        label: sheet.t("image_open")
        colour: sheet.primary
        onTapped: sheet.act(function() {
            if (sheet.tab)
                sheet.page.markUserInitiatedLoad(sheet.tab.id)
            sheet.page.navigation.navigateCurrentTab(sheet.url)
        })
    }
    LinkSheetTile {
        objectName: "imageOpenNewTab"
        glyph: PlatformGlyphs.stock("open_in_new")
        label: sheet.t("image_open_new_tab")
        colour: sheet.primary
        onTapped: sheet.act(function() { sheet.page.pageTabs.openChildTab(sheet.url, sheet.tab, true) })
    }
    LinkSheetTile {
        objectName: "imageDownload"
        glyph: PlatformGlyphs.download
        label: sheet.t("image_download")
        colour: sheet.primary
        onTapped: sheet.act(function() {
            if (sheet.page.media.coordinator)
                sheet.page.media.coordinator.directDownloadImage(sheet.url, sheet.title)
        })
    }
    LinkSheetTile {
        objectName: "imageCopyAddress"
        glyph: PlatformGlyphs.copy
        label: sheet.t("image_copy_address")
        colour: sheet.primary
        onTapped: sheet.act(function() {
            sheet.page.pageTools.copyText(sheet.url, "image_address_copied")
        })
    }
    LinkSheetTile {
        objectName: "imageShare"
        glyph: PlatformGlyphs.stock("share")
        label: sheet.t("image_share")
        colour: sheet.primary
        onTapped: sheet.act(function() { if (sheet.chromeState) sheet.chromeState.shareLink(sheet.url) })
    }
    LinkSheetTile {
        objectName: "imageSearch"
        glyph: PlatformGlyphs.stock("center_focus_weak")
        label: sheet.t("image_search")
        colour: sheet.primary
        onTapped: sheet.act(function() {
            sheet.page.pageTabs.openChildTab(sheet.page.pageTools.imageSearchUrl(sheet.url), sheet.tab, true)
        })
    }
}
