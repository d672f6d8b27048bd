pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Browser
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// What the current tab's site is: the connection, its cookies, the last visit and the page's
// description. Built once from what the page gathered before it opened; every row closes the sheet
// before it opens what follows (a dialog, the cookie confirmation, the history).
PressSheetCard {
    id: sheet
    objectName: "siteInfoSheet"
    property PlatformBrowserPageState page: null
    property var info: ({})
    readonly property color accent: ThemeColorService.accent
    readonly property bool secure: sheet.info.secure === true
    readonly property color stateColour: ThemeColorService.readableOn(sheet.secure ? ThemeColorService.success : sheet.theme.warning,
                                                                      sheet.theme.card)
    signal connectionDetailsRequested(string title, string body)
    signal historyRequested()

    function show(info) {
        sheet.info = info
        sheet.open()
    }
    function t(key) { return Catalog.text("browser_extra", key) }
    function act(work) {
        sheet.close()
        if (sheet.page && sheet.page.mounted)
            work()
    }

    background: Rectangle {
        radius: 24
        color: sheet.theme.card
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 24; color: parent.color }
    }

    header: Column {
        width: parent.width
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 38
            height: 4
            radius: 2
            color: sheet.theme.handle
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Rectangle {
                id: icon
                width: 22
                height: 22
                radius: 6
                readonly property bool failed: !favicon.ready
                color: Qt.alpha(sheet.accent, icon.failed ? 0.10 : 0)
                FaviconImage {
                    id: favicon
                    objectName: "siteInfoFavicon"
                    anchors.fill: parent
                    url: sheet.info.faviconUrl ? sheet.info.faviconUrl : ""
                    visible: favicon.ready
                }
                GlyphIcon {
                    objectName: "siteInfoGlobe"
                    anchors.centerIn: parent
                    visible: icon.failed
                    glyph: PlatformGlyphs.globe
                    size: 14
                    color: sheet.accent
                }
            }
            Label {
                objectName: "siteInfoHost"
                width: Math.min(implicitWidth, sheet.width - 96)
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.info.displayHost ? sheet.info.displayHost : ""
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                color: sheet.primary
            }
        }
    }

    LinkSheetTile {
        id: connectionRow
        objectName: "siteInfoConnection"
        glyph: sheet.secure ? PlatformGlyphs.stock("lock") : PlatformGlyphs.unlock
        label: sheet.t(sheet.secure ? "site_info_connection_secure" : "site_info_connection_insecure")
        subtitle: sheet.t(sheet.secure ? "site_info_secure_subtitle" : "site_info_insecure_subtitle")
        subtitleLines: 2
        colour: sheet.primary
        glyphColour: sheet.stateColour
        subtitleColour: sheet.secondary
        onTapped: sheet.act(function() {
            sheet.connectionDetailsRequested(connectionRow.label, sheet.t(sheet.secure ? "site_info_secure_dialog"
                                                                           : "site_info_insecure_dialog"))
        })
    }
    Rectangle { width: parent ? parent.width : 0; height: 1; color: sheet.theme.divider }
    LinkSheetTile {
        objectName: "siteInfoCookies"
        glyph: PlatformGlyphs.stock("cookie")
        label: sheet.t("site_info_cookies_title")
        subtitle: Catalog.text("browser_extra", "site_info_cookies_subtitle", {host: sheet.info.displayHost ? sheet.info.displayHost : ""})
        subtitleLines: 2
        colour: sheet.primary
        subtitleColour: sheet.secondary
        onTapped: sheet.act(function() { sheet.page.pageTools.confirmClearSiteCookies(sheet.info.displayHost) })
    }
    Rectangle { width: parent ? parent.width : 0; height: 1; color: sheet.theme.divider }
    LinkSheetTile {
        objectName: "siteInfoHistory"
        glyph: PlatformGlyphs.history
        label: sheet.info.lastVisitText ? sheet.info.lastVisitText : ""
        subtitle: sheet.t(sheet.info.hasLastVisit ? "site_info_history_tap_hint" : "site_info_history_hint")
        subtitleLines: 2
        colour: sheet.primary
        subtitleColour: sheet.secondary
        onTapped: sheet.act(function() { sheet.historyRequested() })
    }
    Rectangle { width: parent ? parent.width : 0; height: 1; color: sheet.theme.divider }
    LinkSheetTile {
        objectName: "siteInfoAbout"
        enabled: false
        glyph: PlatformGlyphs.info
        label: sheet.t("site_info_about_title")
        subtitle: sheet.info.aboutText ? sheet.info.aboutText : sheet.t("site_info_about_empty")
        subtitleLines: 6
        colour: sheet.primary
        subtitleColour: sheet.secondary
    }
}
