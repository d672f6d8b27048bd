pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Browser
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Shell

// The tab strip row (tabs, new tab, new private tab) and, below it, the toolbar row with the
// controls of the user's top-bar list around the address bar.
Rectangle {
    id: root
    objectName: "desktopBrowserChrome"
    required property PlatformBrowserPageState page
    required property BrowserPageChromeState chromeState
    property bool showToolbarRow: true
    property bool dark: false
    signal homeRequested()
    // The toolbar's downloads button.
    signal downloadsRequested()

    readonly property alias searchBar: toolbar.searchBar
    readonly property color iconColor: root.dark ? "#B0B0B6" : "#5F6368"
    readonly property color borderColor: root.dark ? "#2C2C2E" : "#D8D8DE"

    implicitHeight: column.implicitHeight
    color: root.dark ? "#1C1C1E" : "#F1F3F4"

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        // Tab strip row.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            spacing: 4

            DesktopApplicationMenuButton {
                objectName: "desktopApplicationMenuButton"
                glyphColor: root.iconColor
                onCommandChosen: function(commandId) { root.page.handleDesktopCommand(commandId) }
            }

            ListView {
                id: strip
                objectName: "tabStrip"
                Layout.fillWidth: true
                // The new-tab buttons follow the last tab.
                Layout.maximumWidth: Math.max(strip.contentWidth, 1)
                Layout.fillHeight: true
                orientation: ListView.Horizontal
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: root.page ? root.page.tabs : null
                currentIndex: root.page ? root.page.currentIndex : -1
                highlightFollowsCurrentItem: false

                function revealActive() {
                    const target = TabManagementService.activeTabScrollOffset(strip.currentIndex, strip.contentX, 0,
                        Math.max(0, strip.contentWidth - strip.width), 0, 202, strip.width)
                    if (target !== undefined && target !== null)
                        strip.contentX = target
                }
                onCurrentIndexChanged: Qt.callLater(strip.revealActive)
                onCountChanged: Qt.callLater(strip.revealActive)

                delegate: Rectangle {
                    id: tabItem
                    required property var tab
                    required property int index
                    required property string title
                    required property bool isIncognito
                    required property bool isLoading
                    readonly property bool active: root.page !== null && tabItem.index === root.page.currentIndex

                    objectName: "tabChip"
                    width: 200
                    height: strip.height - 6
                    y: 6
                    radius: 8
                    color: tabItem.active ? (root.dark ? "#2C2C2E" : "white") : (hover.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent")

                    HoverHandler { id: hover }
                    TapHandler {
                        onTapped: root.page.switchTab(tabItem.index)
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 2
                        spacing: 6
                        GlyphIcon {
                            visible: tabItem.isIncognito
                            glyph: PlatformGlyphs.visibilityOff
                            size: 14
                            color: root.iconColor
                        }
                        BusyIndicator {
                            visible: tabItem.isLoading
                            running: visible
                            Layout.preferredWidth: 14
                            Layout.preferredHeight: 14
                        }
                        Label {
                            Layout.fillWidth: true
                            text: tabItem.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: root.dark ? "white" : "#1A1A1A"
                        }
                        ToolButton {
                            objectName: "tabClose"
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 14; color: root.iconColor }
                            onClicked: root.page.closeTab(tabItem.index)
                        }
                    }
                }
            }

            ToolButton {
                objectName: "newTabButton"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                ToolTip.text: Catalog.text("desktop_menu", "new_tab")
                ToolTip.visible: hovered
                contentItem: GlyphIcon { glyph: PlatformGlyphs.add; size: 20; color: root.iconColor }
                onClicked: root.page.addNewTab("about:blank", false)
            }
            ToolButton {
                objectName: "newPrivateTabButton"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                ToolTip.text: Catalog.text("desktop_menu", "new_incognito_tab")
                ToolTip.visible: hovered
                contentItem: GlyphIcon { glyph: PlatformGlyphs.visibilityOff; size: 18; color: root.iconColor }
                onClicked: root.page.addNewTab("", true)
            }
            Item { Layout.fillWidth: true }
            // The browser menu, last in the row.
            ToolButton {
                objectName: "browserMenuButton"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 32
                ToolTip.text: Catalog.text("browser_ui", "menu")
                ToolTip.visible: hovered
                contentItem: GlyphIcon { glyph: PlatformGlyphs.more; size: 22; color: root.iconColor }
                onClicked: root.chromeState.showBrowserMenu()
            }
        }

        // Toolbar row.
        RowLayout {
            id: toolbar
            property alias searchBar: searchBar
            visible: root.showToolbarRow
            Layout.fillWidth: true
            Layout.preferredHeight: root.showToolbarRow ? 48 : 0
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            spacing: 4

            readonly property var ids: root.chromeState.toolbarIds()
            readonly property int barPosition: toolbar.ids.indexOf("url_bar")
            readonly property var active: root.page ? root.page.activeTab : null

            component ToolbarButton: ToolButton {
                id: button
                required property string actionId
                property var glyph
                visible: toolbar.ids.indexOf(button.actionId) >= 0
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                contentItem: GlyphIcon { glyph: button.glyph; size: 20; color: button.enabled ? root.iconColor : Qt.rgba(0.5, 0.5, 0.5, 0.4) }
            }

            ToolbarButton {
                objectName: "toolbarBack"
                actionId: "back"
                glyph: PlatformGlyphs.back
                onClicked: root.page.goBackOrLeaveBrowser()
            }
            ToolbarButton {
                objectName: "toolbarForward"
                actionId: "forward"
                glyph: PlatformGlyphs.forward
                enabled: toolbar.active !== null && toolbar.active.controller !== null && toolbar.active.controller.canGoForward
                onClicked: root.page.goForward()
            }
            ToolbarButton {
                objectName: "toolbarHome"
                actionId: "app_home"
                glyph: PlatformGlyphs.home
                onClicked: root.homeRequested()
            }
            ModernSearchBar {
                id: searchBar
                Layout.fillWidth: true
                Layout.minimumWidth: 200
                Layout.maximumWidth: 720
                Layout.alignment: Qt.AlignHCenter
                dark: root.dark
                address: toolbar.active ? toolbar.active.url : ""
                bookmarked: root.page !== null && root.page.currentBookmarked
                onSubmitted: function(text) { root.chromeState.onTitleSubmitted(text) }
                onReloadRequested: root.page.reload()
                onToggleBookmarkRequested: root.page.toggleCurrentBookmark()
                // The shield opens the site information sheet of the current tab.
                shieldTappable: root.page !== null
                onShieldTapped: root.page.showSiteInfoSheet()
            }
            ToolbarButton {
                objectName: "toolbarDownloads"
                actionId: "downloads"
                glyph: PlatformGlyphs.download
                ToolTip.text: Catalog.text("browser_ui", "downloads_title")
                ToolTip.visible: hovered
                onClicked: root.downloadsRequested()
            }
            ToolbarButton {
                objectName: "toolbarExtensions"
                actionId: "extensions"
                glyph: PlatformGlyphs.stock("extension")
                ToolTip.text: Catalog.text("browser_extra", "ext_section_title")
                ToolTip.visible: hovered
                onClicked: root.chromeState.showInstalledExtensionsSheet()
            }
            TabCountButton {
                objectName: "tabCountButton"
                visible: toolbar.ids.indexOf("tabs") >= 0
                count: root.page ? root.page.tabs.count : 0
                textColor: root.iconColor
                borderColor: root.borderColor
                onClicked: root.chromeState.showTabsOverview()
            }
            Item { Layout.preferredWidth: 4 }
        }
    }
}
