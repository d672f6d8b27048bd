pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Browser
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The tab strip row (tabs, new tab, new private tab) and, below it, the toolbar row with the
// controls of the user's top-bar list around the address bar.
Rectangle {
    id: root
    objectName: "desktopBrowserChrome"
    required property PlatformBrowserPageState page
    required property BrowserPageChromeState chromeState
    property bool showToolbarRow: true
    property bool dark: false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    signal homeRequested()
    // The toolbar's downloads button.
    signal downloadsRequested()

    readonly property alias searchBar: toolbar.searchBar
    readonly property color iconColor: root.theme.textSecondary
    readonly property color borderColor: root.theme.divider

    implicitHeight: column.implicitHeight

    // The tab strip's context menu: duplicate, the split row, close split view.
    readonly property var tabTexts: root.chromeState.tabContextTexts()
    // The menu once it has been opened (it is made on its first opening).
    readonly property var tabMenu: tabMenuSlot.item
    function openTabMenu(index, chip) {
        const menu = tabMenuSlot.ensure()
        menu.tabIndex = index
        menu.popup(chip, 0, chip.height)
    }
    LazyPopup {
        id: tabMenuSlot
        FittedMenu {
            id: tabMenu
            objectName: "tabContextMenu"
            property int tabIndex: -1
            function run(command) { root.page.pageTabs.handleDesktopTabContextCommand(tabMenu.tabIndex, command) }
            MenuItem {
                objectName: "tabMenu-duplicate_tab"
                text: root.tabTexts[4]
                onTriggered: tabMenu.run("duplicate_tab")
            }
            FittedMenu {
                id: splitMenu
                title: root.tabTexts[0]
                enabled: root.page !== null && root.page.tabs.count > 1
                MenuItem {
                    objectName: "tabMenu-split_left"
                    text: root.tabTexts[1]
                    onTriggered: tabMenu.run("split_left")
                }
                MenuItem {
                    objectName: "tabMenu-split_right"
                    text: root.tabTexts[2]
                    onTriggered: tabMenu.run("split_right")
                }
            }
            MenuItem {
                objectName: "tabMenu-close_split_view"
                text: root.tabTexts[3]
                enabled: root.page !== null && root.page.pageTabs.splitPartnerIndex >= 0
                onTriggered: tabMenu.run("close_split_view")
            }
        }
    }

    // The split view's tab chooser: the other tabs; the chosen one goes to the right.
    Popup {
        id: splitChooser
        objectName: "splitChooser"
        parent: Overlay.overlay
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        x: ((parent ? parent.width : 0) - width) / 2
        y: 80
        width: 360
        padding: 8
        contentItem: ColumnLayout {
            spacing: 4
            // What the list is for, above the tabs it offers.
            Label {
                objectName: "splitChooserTitle"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 8
                text: Catalog.text("tabs_nav", "tabs_split_choose")
                color: root.theme.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 420)
                clip: true
                model: root.page ? root.page.tabs : null
                delegate: ItemDelegate {
                    id: choice
                    required property int index
                    required property string title
                    objectName: "splitChoice-" + choice.index
                    visible: root.page !== null && choice.index !== root.page.currentIndex
                    height: visible ? implicitHeight : 0
                    width: ListView.view ? ListView.view.width : 0
                    // A tab's title starts on the leading side, whatever its script.
                    contentItem: Label { text: choice.title; textFormat: Text.PlainText; horizontalAlignment: Text.AlignLeft; elide: Text.ElideRight }
                    onClicked: {
                        splitChooser.close()
                        root.page.pageTabs.openSplitView(choice.index, false)
                    }
                }
            }
        }
    }
    Connections {
        target: root.page
        // Another tab brings its own page forward: an address half typed for the last one is dropped.
        // A blank tab asks for the field again right after it becomes the current one.
        function onCurrentIndexChanged() { if (searchBar.editing) searchBar.dismissSearch() }
        function onSplitChooserRequested() { splitChooser.open() }
        function onTabContextMenuRequested(index) {
            const chip = strip.itemAtIndex(index)
            if (chip)
                root.openTabMenu(index, chip)
        }
    }
    color: root.theme.frame

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        // Tab strip row.
        RowLayout {
            id: tabRow
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            spacing: 4

            DesktopApplicationMenuButton {
                id: applicationMenuButton
                objectName: "desktopApplicationMenuButton"
                glyphColor: root.iconColor
                onCommandChosen: function(commandId) { root.chromeState.runDesktopCommand(commandId) }
            }

            ListView {
                id: strip
                objectName: "tabStrip"
                // The row's width less its buttons; the new-tab buttons follow the last tab.
                readonly property real room: Math.max(1, tabRow.width - applicationMenuButton.width - newTabButton.width
                    - newPrivateTabButton.width - browserMenuButton.width - tabRow.spacing * 5)
                // Tabs share the room, each between a width a short title still reads in and the
                // full width; past that the strip scrolls and keeps the active tab in view.
                readonly property real chipWidth: strip.count > 0
                    ? Math.max(120, Math.min(200, Math.floor((strip.room - strip.spacing * (strip.count - 1)) / strip.count)))
                    : 200
                Layout.fillWidth: true
                Layout.preferredWidth: Math.min(Math.max(strip.contentWidth, 1), strip.room)
                Layout.maximumWidth: Layout.preferredWidth
                Layout.fillHeight: true
                orientation: ListView.Horizontal
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: root.page ? root.page.tabs : null
                currentIndex: root.page ? root.page.currentIndex : -1
                highlightFollowsCurrentItem: false

                function revealActive() {
                    // Offsets count from the first tab; the view's own origin moves as tabs change width.
                    const target = TabManagementService.activeTabScrollOffset(strip.currentIndex, strip.contentX - strip.originX, 0,
                        Math.max(0, strip.contentWidth - strip.width), 0, strip.chipWidth + strip.spacing, strip.width)
                    if (target !== undefined && target !== null)
                        strip.contentX = target + strip.originX
                }
                onCurrentIndexChanged: Qt.callLater(strip.revealActive)
                onCountChanged: Qt.callLater(strip.revealActive)
                onWidthChanged: Qt.callLater(strip.revealActive)
                onChipWidthChanged: Qt.callLater(strip.revealActive)

                delegate: Rectangle {
                    id: tabItem
                    required property var tab
                    required property int index
                    required property string title
                    required property bool isIncognito
                    required property bool isLoading
                    readonly property bool active: root.page !== null && tabItem.index === root.page.currentIndex

                    objectName: "tabChip"
                    width: strip.chipWidth
                    height: strip.height - 6
                    y: 6
                    radius: 8
                    color: tabItem.active ? root.theme.elevated : (hover.hovered ? root.theme.overlay : "transparent")

                    HoverHandler { id: hover }
                    TapHandler {
                        onTapped: root.page.pageTabs.switchTab(tabItem.index)
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: root.openTabMenu(tabItem.index, tabItem)
                    }
                    // Dragged along the strip, the chip follows the pointer and takes the place of
                    // the tab it is dropped on (before the first or past the last: that end).
                    property real dragOffset: 0
                    property real pressX: 0
                    z: tabDrag.active ? 1 : 0
                    transform: Translate { x: tabDrag.active ? tabItem.dragOffset : 0 }
                    DragHandler {
                        id: tabDrag
                        target: null
                        yAxis.enabled: false
                        acceptedButtons: Qt.LeftButton
                        // The strip's own flick does not take the pointer from a dragged tab.
                        grabPermissions: PointerHandler.CanTakeOverFromAnything
                        onTranslationChanged: if (tabDrag.active) tabItem.dragOffset = tabDrag.activeTranslation.x
                        onActiveChanged: {
                            if (tabDrag.active) {
                                tabItem.pressX = tabDrag.centroid.pressPosition.x
                                tabItem.dragOffset = 0
                                return
                            }
                            // Where the pointer let go, along the strip's content.
                            const at = tabItem.x + tabItem.pressX + tabItem.dragOffset
                            tabItem.dragOffset = 0
                            let to = strip.indexAt(at, tabItem.y + tabItem.height / 2)
                            if (to < 0)
                                to = at < 0 ? 0 : strip.count - 1
                            if (to !== tabItem.index && root.page)
                                root.page.pageTabs.reorderDesktopTab(tabItem.index, to)
                        }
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
                            objectName: "tabLoading"
                            visible: tabItem.isLoading
                            running: visible
                            // The style's padding would leave the ring 2 pixels wide at this size.
                            padding: 0
                            Layout.preferredWidth: 14
                            Layout.preferredHeight: 14
                        }
                        Label {
                            Layout.fillWidth: true
                            text: tabItem.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: root.theme.text
                        }
                        ToolButton {
                            objectName: "tabClose"
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 14; color: root.iconColor }
                            onClicked: root.page.pageTabs.closeTab(tabItem.index)
                        }
                    }
                }
            }

            ToolButton {
                id: newTabButton
                objectName: "newTabButton"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                ToolTip.text: Catalog.text("desktop_menu", "new_tab")
                ToolTip.visible: hovered
                contentItem: GlyphIcon { glyph: PlatformGlyphs.add; size: 20; color: root.iconColor }
                onClicked: root.page.pageTabs.addNewTab("about:blank", false)
            }
            ToolButton {
                id: newPrivateTabButton
                objectName: "newPrivateTabButton"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                ToolTip.text: Catalog.text("desktop_menu", "new_incognito_tab")
                ToolTip.visible: hovered
                contentItem: GlyphIcon { glyph: PlatformGlyphs.visibilityOff; size: 18; color: root.iconColor }
                onClicked: root.page.pageTabs.addNewTab("", true)
            }
            Item { Layout.fillWidth: true }
            // The browser menu, last in the row.
            ToolButton {
                id: browserMenuButton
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

            readonly property var ids: root.chromeState.toolbarActions
            readonly property int barPosition: toolbar.ids.indexOf("url_bar")
            readonly property var active: root.page ? root.page.activeTab : null

            // One control per id of the user's top bar, in its order, around the address bar.
            component ToolbarSlot: Item {
                id: slot
                required property string modelData
                readonly property string actionId: slot.modelData
                readonly property bool isTabs: slot.actionId === "tabs"
                Layout.preferredWidth: slot.isTabs ? 40 : 36
                Layout.preferredHeight: 36
                TabCountButton {
                    objectName: "tabCountButton"
                    visible: slot.isTabs
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    count: root.page ? root.page.tabs.count : 0
                    textColor: root.iconColor
                    borderColor: root.borderColor
                    onClicked: root.chromeState.runToolbarAction("tabs")
                    onPressAndHold: root.chromeState.openCustomizeToolbar()
                }
                ToolButton {
                    id: control
                    readonly property var names: ({back: "toolbarBack", forward: "toolbarForward", app_home: "toolbarHome",
                                                   downloads: "toolbarDownloads", extensions: "toolbarExtensions"})
                    readonly property int badge: slot.actionId === "downloads" ? root.chromeState.downloadsInProgress : 0
                    objectName: control.names[slot.actionId] !== undefined ? control.names[slot.actionId] : "toolbar-" + slot.actionId
                    visible: !slot.isTabs
                    anchors.fill: parent
                    enabled: slot.actionId !== "forward"
                             || (toolbar.active !== null && toolbar.active.controller !== null && toolbar.active.controller.canGoForward)
                    ToolTip.text: root.chromeState.actionLabel(slot.actionId)
                    ToolTip.visible: hovered
                    contentItem: GlyphIcon {
                        glyph: slot.actionId === "back" ? PlatformGlyphs.back
                             : slot.actionId === "forward" ? PlatformGlyphs.forward
                             : slot.actionId === "app_home" ? PlatformGlyphs.home
                             : PlatformGlyphs.stock(root.chromeState.actionIcon(slot.actionId))
                        size: 20
                        color: control.enabled ? root.iconColor : root.theme.textHint
                    }
                    // Downloads under way.
                    Rectangle {
                        objectName: "downloadsBadge"
                        visible: control.badge > 0
                        x: parent.width - width - 2
                        y: 2
                        width: Math.max(16, badgeText.implicitWidth + 6)
                        height: 16
                        radius: 8
                        color: ThemeColorService.accent
                        Label {
                            id: badgeText
                            anchors.centerIn: parent
                            text: control.badge > 99 ? "99+" : String(control.badge)
                            color: ThemeColorService.textOn(ThemeColorService.accent)
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                    onClicked: root.chromeState.runToolbarAction(slot.actionId)
                    onPressAndHold: root.chromeState.openCustomizeToolbar()
                }
            }

            Repeater {
                objectName: "toolbarBefore"
                model: toolbar.ids.slice(0, Math.max(0, toolbar.barPosition))
                delegate: ToolbarSlot {}
            }
            ModernSearchBar {
                id: searchBar
                Layout.fillWidth: true
                Layout.minimumWidth: 200
                Layout.maximumWidth: 720
                Layout.alignment: Qt.AlignHCenter
                dark: root.dark
                address: toolbar.active ? toolbar.active.url : ""
                secure: toolbar.active !== null && toolbar.active.isSecure
                notSecure: toolbar.active !== null && toolbar.active.isNotSecure
                bookmarked: root.page !== null && root.page.currentBookmarked
                history: root.page && root.page.library ? root.page.library.history : []
                onSubmitted: function(text) { root.chromeState.onTitleSubmitted(text) }
                onLongPressed: root.chromeState.openCustomizeToolbarRoot()
                onReloadRequested: root.page.navigation.reload()
                onToggleBookmarkRequested: root.page.pageLibrary.toggleCurrentBookmark()
                // The shield opens the site information sheet of the current tab.
                shieldTappable: root.page !== null
                onShieldTapped: root.page.pageTools.showSiteInfoSheet()
                logoUrl: root.chromeState ? root.chromeState.searchLogoUrl : ""
                onVoiceRequested: root.chromeState.listenForSearch()
                Connections {
                    target: root.chromeState
                    function onVoiceHeard(text) { searchBar.voiceHeard(text) }
                }
            }
            Repeater {
                objectName: "toolbarAfter"
                model: toolbar.ids.slice(toolbar.barPosition + 1)
                delegate: ToolbarSlot {}
            }
        }
    }
}
