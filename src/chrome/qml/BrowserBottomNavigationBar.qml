pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Browser
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The bottom navigation: the page's loading line while it loads, above the dock that carries the
// pill with one control for each id the user's bottom-bar list shows at this width. Each control
// calls the page; a long press opens the back or forward history (back, forward) or the toolbar
// customiser (the others).
Item {
    id: root
    required property PlatformBrowserPageState page
    required property BrowserPageChromeState chromeState
    property bool dark: false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    // What the pill's glass shows through: the page under the strip.
    property Item backdropSource: null
    signal homeRequested()
    signal downloadsRequested()

    readonly property bool largeScreen: Math.min(Screen.width, Screen.height) >= 600
    readonly property var ids: root.chromeState.bottomNavIds(root.chromeState.bottomNavActions, root.width)
    readonly property bool searchField: root.chromeState.bottomNavSearchField(root.ids, root.width)
    readonly property color glyphColor: root.theme.textSecondary
    readonly property color disabledColor: root.theme.divider
    readonly property var controller: root.page && root.page.activeTab ? root.page.activeTab.controller : null
    readonly property alias dock: dock
    readonly property bool tablet: root.largeScreen
    function iconSize(base) { return root.tablet ? base + 4 : base }
    // The item's box in the backdrop's coordinates; the other arguments are what moves it.
    function backdropRegion(item) {
        if (!root.backdropSource)
            return Qt.rect(0, 0, 0, 0)
        const at = item.mapToItem(root.backdropSource, 0, 0)
        return Qt.rect(at.x, at.y, item.width, item.height)
    }

    implicitHeight: column.implicitHeight

    // No background while the dock is parked: only its handle stays.
    Rectangle {
        objectName: "bottomNavBackground"
        anchors.fill: parent
        visible: !ChromeFlags.isDockCollapsed
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.alpha(root.theme.bottomNav, root.dark ? 0.52 : 0.44) }
            GradientStop { position: 1; color: Qt.alpha(root.theme.bottomNav, root.dark ? 0.66 : 0.62) }
        }
        Rectangle {
            width: parent.width
            height: 0.5
            color: root.theme.overlay
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        BrowserLoadingIndicator {
            objectName: "loadingIndicator"
            Layout.fillWidth: true
            visible: root.page !== null && root.page.loading
            progress: root.page ? root.page.progress : 0
            dark: root.dark
        }

        DraggableBottomNavDock {
            id: dock
            Layout.fillWidth: true
            Layout.leftMargin: root.largeScreen ? 0 : 16
            Layout.rightMargin: root.largeScreen ? 0 : 16
            Layout.topMargin: 8
            Layout.bottomMargin: 10
            Layout.preferredHeight: 54
            dark: root.dark
            handleLabel: Catalog.text("browser_extra", "show_bottom_nav")

            // A glass capsule: two soft shadows under it, the page blurred through it, and a
            // diagonal tint from its top left to its bottom right.
            Item {
                id: pill
                objectName: "navPill"
                anchors.fill: parent

                RoundedGlow {
                    objectName: "pillShadow"
                    x: 0
                    y: 7
                    width: pill.width
                    height: pill.height
                    glowRadius: 30
                    cornerRadius: 27 + 30
                    color: root.theme.shadow
                }
                RoundedGlow {
                    objectName: "pillAccentShadow"
                    anchors.fill: parent
                    anchors.margins: 4
                    glowRadius: 32
                    cornerRadius: 23 + 32
                    color: Qt.alpha(ThemeColorService.accent, root.dark ? 0.06 : 0.04)
                }
                GlassBackdrop {
                    objectName: "pillGlass"
                    anchors.fill: parent
                    radius: 27
                    source: root.backdropSource
                    // Worked out again whenever the pill, the strip or the page under it moves.
                    region: root.backdropRegion(pill, dock.pillX, dock.width, root.x, root.y, root.width, root.height,
                                                root.backdropSource ? root.backdropSource.height : 0)
                }
                // The tint's stops run across the capsule; a capsule is so much wider than tall that
                // this is the diagonal from its top left to its bottom right to within a hair.
                Rectangle {
                    objectName: "pillTint"
                    anchors.fill: parent
                    radius: 27
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Qt.alpha(root.theme.elevated, root.dark ? 0.76 : 0.78) }
                        GradientStop { position: 1; color: Qt.alpha(root.theme.bottomNav, root.dark ? 0.62 : 0.56) }
                    }
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 0
                    Repeater {
                        model: root.ids
                        delegate: Item {
                            id: slot
                            required property string modelData
                            readonly property string actionId: slot.modelData
                            readonly property bool isBack: slot.actionId === "back"
                            readonly property bool isForward: slot.actionId === "forward"
                            readonly property bool isField: slot.actionId === "search" && root.searchField
                            readonly property bool roundSearch: slot.actionId === "search" && !root.searchField
                            readonly property bool enabledTap: slot.isBack ? (root.controller !== null && root.controller.canGoBack)
                                                             : slot.isForward ? (root.controller !== null && root.controller.canGoForward)
                                                             : true
                            readonly property var glyph: ({
                                back: PlatformGlyphs.back, forward: PlatformGlyphs.forward, search: PlatformGlyphs.search,
                                home: PlatformGlyphs.apps, app_home: PlatformGlyphs.apps, extensions: PlatformGlyphs.stock("extension"),
                                reload: PlatformGlyphs.refresh, downloads: PlatformGlyphs.download, new_tab: PlatformGlyphs.add,
                                bookmarks: PlatformGlyphs.stock("bookmarks"), history: PlatformGlyphs.history,
                                customize_toolbar: PlatformGlyphs.tune, settings: PlatformGlyphs.settings, menu: PlatformGlyphs.more
                            })[slot.actionId]
                            readonly property real glyphSize: ({back: 19, forward: 19, app_home: 22, home: 22, menu: 22, new_tab: 23})[slot.actionId] || 21
                            // "extensions" keeps its place but draws nothing without an extension.
                            readonly property bool drawn: slot.actionId === "tabs" || (slot.glyph !== undefined
                                                          && (slot.actionId !== "extensions" || root.chromeState.extensionCount > 0))
                            objectName: "pill-" + slot.actionId
                            // Spread evenly; with the search field, the field takes all the free width.
                            Layout.fillWidth: !root.searchField || slot.isField
                            Layout.fillHeight: true
                            Layout.preferredWidth: slot.isField ? 100 : 42

                            function tap() {
                                if (!slot.enabledTap || !root.page)
                                    return
                                switch (slot.actionId) {
                                case "back": root.page.navigation.goBackOrLeaveBrowser(); break
                                case "forward": root.page.navigation.goForward(); break
                                case "home":
                                case "app_home": root.homeRequested(); break
                                case "search": root.chromeState.showBrowserSearchSheet(); break
                                case "downloads": root.downloadsRequested(); break
                                default: root.chromeState.pillAction(slot.actionId); break
                                }
                            }
                            function longPress() {
                                if (slot.isBack)
                                    root.chromeState.showNavTrailSheet(false)
                                else if (slot.isForward)
                                    root.chromeState.showNavTrailSheet(true)
                                else
                                    root.chromeState.openCustomizeToolbarRoot()
                            }

                            // Only the search slot gets the field, and only while there is room for it.
                            Repeater {
                                model: slot.isField ? 1 : 0
                                delegate: PillSearchField {
                                    width: slot.width
                                    height: slot.height
                                    dark: root.dark
                                    tint: root.glyphColor
                                    currentUrl: root.page && root.page.activeTab ? root.page.activeTab.url : ""
                                    secure: root.page !== null && root.page.activeTab !== null && root.page.activeTab.isSecure
                                    notSecure: root.page !== null && root.page.activeTab !== null && root.page.activeTab.isNotSecure
                                    history: root.page && root.page.library ? root.page.library.history : []
                                    onSubmitted: function(text) { root.chromeState.onTitleSubmitted(text) }
                                    onLongPressed: root.chromeState.openCustomizeToolbarRoot()
                                }
                            }

                            AbstractButton {
                                objectName: "pillButton"
                                anchors.centerIn: parent
                                width: 38
                                height: 38
                                visible: !slot.isField && slot.drawn
                                hoverEnabled: true
                                background: Rectangle {
                                    radius: 19
                                    visible: slot.roundSearch
                                    color: ThemeColorService.accent
                                }
                                contentItem: Item {
                                    GlyphIcon {
                                        anchors.centerIn: parent
                                        visible: slot.actionId !== "tabs"
                                        glyph: slot.glyph
                                        size: root.iconSize(slot.glyphSize)
                                        color: slot.roundSearch ? ThemeColorService.textOn(ThemeColorService.accent) : (slot.enabledTap ? root.glyphColor : root.disabledColor)
                                    }
                                    Rectangle {
                                        visible: slot.actionId === "tabs"
                                        anchors.centerIn: parent
                                        width: count.implicitWidth + 14
                                        height: count.implicitHeight + 6
                                        radius: 6
                                        color: "transparent"
                                        border.width: 1.5
                                        border.color: Qt.alpha(count.color, 0.6)
                                        Label {
                                            id: count
                                            textFormat: Text.PlainText
                                            objectName: "pillTabCount"
                                            anchors.centerIn: parent
                                            text: root.page ? (root.page.tabs.count > 99 ? "99+" : String(root.page.tabs.count)) : "0"
                                            font.pixelSize: root.tablet ? 15 : 13
                                            font.weight: Font.Bold
                                            color: root.theme.text
                                        }
                                    }
                                }
                                onClicked: slot.tap()
                                onPressAndHold: slot.longPress()
                            }
                        }
                    }
                }
            }
        }
    }
}
