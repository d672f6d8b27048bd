// Not bound: Qt 6.4 refuses to let a Loader make a bound inline component ("outside its creation
// context"), and the panes and the find bar are made that way.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Browser
import Corvane.Chrome
import Corvane.Extensions
import Corvane.I18n
import Corvane.Navigation
import Corvane.Platform
import Corvane.Ui
import Corvane.Webview

// The browser page: the desktop chrome on top, the web area below it with the active tab's view and
// the overlays above it (find bar, error overlay, loading line). Pushed by the main navigation; its
// state comes from the browser session, over the stored tabs.
Page {
    id: root
    objectName: "browserPage"

    property string initialUrl
    property bool isPrivate: false
    property bool asNewTab: false
    // Set by a screen that opened the page on the app navigator: a sign-in page hands back the
    // site's cookies, and the page closes itself with them (or with nothing).
    property string signInCaptureDomain: ""
    property string imageSearchUploadPath: ""
    property var failedLinks: []
    property bool closesItself: false
    signal leaveRequested()
    // The downloads popover's "Open Downloads": the opener shows the downloads screen.
    signal downloadsPageRequested()

    property PlatformBrowserPageState page: null
    // The bottom navigation takes the toolbar row's place while it is on.
    readonly property bool bottomNavEnabled: NavigationPrefs.bottomNavEnabled
    // The web area leaves room for the dock unless it is parked at an edge.
    readonly property real webBottomPadding: root.bottomNavEnabled && !ChromeFlags.isDockCollapsed ? 72 : 0
    // Floating overlays keep 16 above this while the bottom navigation is on.
    readonly property real navBottomInset: root.bottomNavEnabled ? 56 : 0
    readonly property alias chromeState: chromeState
    readonly property alias chrome: chrome
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property var activeController: root.page && root.page.activeTab ? root.page.activeTab.controller : null

    background: Rectangle { color: root.theme.scaffold }

    BrowserPageChromeState {
        id: chromeState
        page: root.page
        onLeaveRequested: root.leaveRequested()
        onMessageRequested: function(text, durationMs, isError) { messageBar.show(text, durationMs, isError) }
        onBrowserMenuRequested: root.openBrowserMenu()
        onDownloadsPageRequested: root.downloadsPageRequested()
        onExtensionsPageRequested: extensionsPageSlot.open()
        onAddToHomeRequested: function(url) { addToHome.show(url) }
        onDebugInfoRequested: developerPanel.show()
        onToolPageRequested: function(page, properties, maxWidth, maxHeight) {
            toolPage.open(page, properties, maxWidth, maxHeight)
        }
    }

    // The browser menu: a side panel when both window sides are at least 600 (or the stored
    // placement asks for it), else a bottom sheet.
    function openBrowserMenu() {
        if (chromeState.menuUsesSidePanel(root.width, root.height)) {
            const panel = sidePanelSlot.ensure()
            panel.width = chromeState.menuSidePanelWidth(root.width)
            panel.open()
        } else {
            menuSheetSlot.open()
        }
    }
    // Each is made the first time the menu opens in it.
    readonly property var menuSidePanel: sidePanelSlot.item
    readonly property var menuSheet: menuSheetSlot.item
    // The menu's views are a file of their own, read the first time the menu opens and made
    // afresh at each opening.
    component MenuHost: Loader {
        id: host
        required property Popup popup
        required property bool side
        active: host.popup.visible
        onActiveChanged: {
            if (host.active)
                host.setSource(Qt.resolvedUrl("BrowserMenuPane.qml"), {chromeState: root.chromeState, side: host.side})
            else
                host.source = ""
        }
        onLoaded: {
            host.item.dark = Qt.binding(() => root.dark)
            host.item.closeRequested.connect(host.popup.close)
            host.item.messageRequested.connect((text, durationMs) => messageBar.show(text, durationMs, false))
        }
    }
    LazyPopup {
        id: sidePanelSlot
        Popup {
            id: sidePanel
            objectName: "browserMenuSidePanel"
            parent: Overlay.overlay
            modal: true
            focus: true
            padding: 0
            // Beside the menu's button, at the end of the tab row: on the right, or on the left
            // when the layout runs right to left.
            readonly property bool leftSide: root.LayoutMirroring.enabled
            x: sidePanel.leftSide ? 8 : (parent ? parent.width : root.width) - width - 8
            // The overlay spans the window: the panel starts below the caption band.
            y: Insets.top + 8
            height: (parent ? parent.height : root.height) - Insets.top - 16
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            Overlay.modal: Rectangle { color: root.theme.scrim }
            background: Rectangle { radius: 20; color: root.theme.scaffold }
            enter: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "x"; from: sidePanel.leftSide ? -sidePanel.width : root.width; duration: 220; easing.type: Easing.OutCubic }
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
                }
            }
            exit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 220; easing.type: Easing.InCubic }
            }
            contentItem: MenuHost { popup: sidePanel; side: true }
        }
    }
    LazyPopup {
        id: menuSheetSlot
        Popup {
            id: menuSheet
            objectName: "browserMenuSheet"
            parent: Overlay.overlay
            modal: true
            focus: true
            padding: 0
            width: parent ? parent.width : root.width
            height: Math.round((parent ? parent.height : root.height) * 0.85)
            x: 0
            y: (parent ? parent.height : root.height) - height + menuSheet.enterOffset
            // It slides up from below the window's bottom edge as it opens.
            property real enterOffset: 0
            enter: Transition {
                NumberAnimation { target: menuSheet; property: "enterOffset"; from: menuSheet.height; to: 0; duration: 250; easing.type: Easing.OutCubic }
            }
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            Overlay.modal: Rectangle { color: root.theme.scrim }
            background: Rectangle { radius: 20; color: root.theme.scaffold }
            contentItem: MenuHost { popup: menuSheet; side: false }
        }
    }

    // The developer panel; its state (developer mode, metrics, the typed script) lives with the page.
    DeveloperPanelState {
        id: developerState
        page: root.page
        onMessageRequested: function(text) { messageBar.show(text, 2000, false) }
    }
    // The panel and the add-to-home sheet are read and made the first time they are asked for.
    Loader {
        id: developerPanel
        active: false
        onLoaded: developerPanel.item.dark = Qt.binding(() => root.dark)
        function show() {
            developerPanel.active = true
            if (!developerPanel.item)
                developerPanel.setSource(Qt.resolvedUrl("DeveloperPanel.qml"), {panelState: developerState})
            developerPanel.item.show()
        }
    }

    Loader {
        id: addToHome
        active: false
        source: "AddToHomeSheet.qml"
        onLoaded: {
            addToHome.item.dark = Qt.binding(() => root.dark)
            // Added is green, already there orange, a failed write red.
            addToHome.item.outcome.connect(function(kind, text) {
                messageBar.showColoured(text, 2000, kind === AddToHomeDialogState.Added ? ThemeColorService.success
                                        : kind === AddToHomeDialogState.AlreadyThere ? root.theme.warning : ThemeColorService.destructive)
            })
        }
        function show(url) {
            addToHome.active = true
            addToHome.item.show(url)
        }
    }

    // The extensions page: dialog-sized on a wide window, the whole window otherwise. What it closes
    // with goes to the browser page.
    LazyPopup {
        id: extensionsPageSlot
        Popup {
            id: extensionsPage
            objectName: "extensionsPageHost"
            readonly property bool wide: root.width >= 760 && root.height >= 520
            parent: Overlay.overlay
            modal: true
            focus: true
            padding: 0
            width: extensionsPage.wide ? Math.min(900, root.width - 48) : (parent ? parent.width : root.width)
            height: extensionsPage.wide ? Math.min(820, root.height - 48) : (parent ? parent.height : root.height)
            x: ((parent ? parent.width : root.width) - width) / 2
            y: ((parent ? parent.height : root.height) - height) / 2
            closePolicy: Popup.CloseOnEscape
            Overlay.modal: Rectangle { color: root.theme.scrim }
            background: Rectangle { radius: extensionsPage.wide ? 22 : 0; color: root.theme.scaffold }
            contentItem: Loader {
                id: extensionsPageBody
                active: extensionsPage.visible
                source: "ExtensionsPage.qml"
                onLoaded: {
                    extensionsPageBody.item.dark = Qt.binding(() => root.dark)
                    extensionsPageBody.item.closed.connect(function(result) {
                        extensionsPage.close()
                        root.chromeState.handleExtensionsPageResult(result)
                    })
                }
            }
        }
    }

    // Tool screens of other subsystems (ad blocking, the safety centre).
    Item {
        id: toolPage
        property url source
        property var properties: ({})
        function open(source, properties, maxWidth, maxHeight) {
            toolPage.source = source
            toolPage.properties = properties
            toolLoader.active = false
            toolLoader.active = true
            toolLoader.item.maxWidth = maxWidth
            toolLoader.item.maxHeight = maxHeight
            toolLoader.item.open()
        }
        Component {
            id: toolComponent
            Loader {
                source: toolPage.source
                onLoaded: {
                    for (const key in toolPage.properties)
                        item[key] = toolPage.properties[key]
                }
            }
        }
        Loader {
            id: toolLoader
            active: false
            sourceComponent: DesktopToolPage { page: toolComponent }
        }
    }

    Binding {
        target: ChromeFlags
        property: "privateTabActive"
        value: root.page !== null && root.page.privateTabActive
        when: root.page !== null
        restoreMode: Binding.RestoreValue
    }

    // The tab overview over this page: the active tab's snapshot first, then the overview.
    function showTabsOverview() {
        const tab = root.page ? root.page.activeTab : null
        if (tab && !tab.isIncognito && webArea.width > 0 && webArea.height > 0
                && webArea.grabToImage(function(result) {
                    overviewHost.storeThumbnail(tab.id, result.image)
                    tabsOverviewSlot.open()
                }, Qt.size(webArea.width / 2, webArea.height / 2)))
            return
        tabsOverviewSlot.open()
    }
    BrowserPageTabsHost {
        id: overviewHost
        page: root.page
        onFinished: tabsOverviewSlot.close()
    }
    LazyPopup {
        id: tabsOverviewSlot
        Popup {
            id: tabsOverview
            objectName: "tabsOverviewDialog"
            parent: Overlay.overlay
            // The overlay spans the window: the overview lies below the caption band and leaves
            // it to the window's own buttons, which a press reaches while the overview shows.
            y: Insets.top
            width: parent ? parent.width : 0
            height: parent ? parent.height - Insets.top : 0
            modal: false
            focus: true
            closePolicy: Popup.CloseOnEscape
            padding: 0
            background: Rectangle { color: root.theme.scaffold }
            // The overview is made the first time it opens.
            property bool made: false
            onAboutToShow: tabsOverview.made = true
            contentItem: Loader {
                id: tabsOverviewBody
                active: tabsOverview.made
                source: "qrc:/Corvane/Navigation/qml/ChromeTabsView.qml"
                onLoaded: {
                    tabsOverviewBody.item.host = Qt.binding(() => tabsOverview.visible ? overviewHost : null)
                    tabsOverviewBody.item.dark = Qt.binding(() => root.dark)
                }
            }
        }
    }

    Connections {
        target: root.page
        // The page never shows without a tab: a new one comes after the frame.
        function onLastTabClosed() {
            Qt.callLater(function() {
                if (root.page && root.page.mounted && root.page.tabs.count === 0)
                    root.page.pageTabs.addNewTab("", false)
            })
        }
        function onFocusAddressRequested() { ChromeFlags.requestDesktopFocus() }
        function onDownloadsPopoverRequested(bottomCentre) { downloadsPopoverSlot.ensure().openAt(bottomCentre) }
        function onLeaveRequested() { root.leaveRequested() }
        function onMessageRequested(text, durationMs) { messageBar.show(text, durationMs, false) }
        function onNoticeRequested(text, durationMs) { MessageBars.show(text, durationMs) }
        function onSuccessNoticeRequested(text, durationMs) { MessageBars.show(text, durationMs, "", MessageBars.Success) }
        function onSettingsRequested() { AppNavigator.pushRoute("/settings") }
        function onTabsOverviewRequested() { root.showTabsOverview() }
        function onPrivateTabAdded() { root.showPrivateIntro() }
        function onLinkSheetRequested(tab, url, text) { linkSheet.show(tab, url, text) }
        function onImageSheetRequested(tab, url, title, host) { imageSheet.show(tab, url, title, host) }
        function onSiteInfoSheetRequested(info) { siteInfo.show(info) }
        function onClearSiteCookiesConfirmRequested(displayHost) { clearCookies.show(displayHost) }
        function onSitePermissionDialogRequested(id, host, capabilities) {
            const dialog = root.sitePermissionDialog().createObject(root, {host: host, capabilities: capabilities})
            dialog.answered.connect(function(allowed) {
                if (root.page)
                    root.page.pageTools.answerSitePermissionDialog(id, allowed)
            })
            dialog.open()
        }
    }

    // The sheets of a press on a link or an image, and the site permission prompt. The sheets are
    // made the first time they are asked for, not with the page.
    Loader {
        id: linkSheet
        active: false
        source: "LinkLongPressSheet.qml"
        onLoaded: {
            linkSheet.item.page = Qt.binding(() => root.page)
            linkSheet.item.chromeState = root.chromeState
            linkSheet.item.dark = Qt.binding(() => root.dark)
        }
        function show(tab, url, text) {
            linkSheet.active = true
            linkSheet.item.show(tab, url, text)
        }
    }
    Loader {
        id: imageSheet
        active: false
        source: "ImageLongPressSheet.qml"
        onLoaded: {
            imageSheet.item.page = Qt.binding(() => root.page)
            imageSheet.item.chromeState = root.chromeState
            imageSheet.item.dark = Qt.binding(() => root.dark)
        }
        function show(tab, url, title, host) {
            imageSheet.active = true
            imageSheet.item.show(tab, url, title, host)
        }
    }
    // The site permission prompt's file is read the first time a site asks.
    property Component sitePermissionComponent: null
    function sitePermissionDialog(): Component {
        if (root.sitePermissionComponent === null)
            root.sitePermissionComponent = Qt.createComponent(Qt.resolvedUrl("SitePermissionDialog.qml"))
        return root.sitePermissionComponent
    }

    // The site information sheet and what its rows open; made the first time it is asked for.
    Loader {
        id: siteInfo
        active: false
        source: "SiteInfoSheet.qml"
        onLoaded: {
            siteInfo.item.page = Qt.binding(() => root.page)
            siteInfo.item.dark = Qt.binding(() => root.dark)
            siteInfo.item.connectionDetailsRequested.connect((title, body) => connectionDetails.show(title, body))
            siteInfo.item.historyRequested.connect(() => root.chromeState.showHistory())
        }
        function show(info) {
            siteInfo.active = true
            siteInfo.item.show(info)
        }
    }
    // The dialogs below are made the first time they are asked for, not with the page.
    Loader {
        id: connectionDetails
        active: false
        sourceComponent: Component {
            Dialog {
                objectName: "siteConnectionDialog"
                property alias text: connectionText.text
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
                focus: true
                Label {
                    id: connectionText
                    width: Math.min(root.width - 96, 400)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                footer: DialogButtonBox {
                    DialogButton {
                        objectName: "siteConnectionOk"
                        text: Catalog.text("bookmark", "ext_ok")
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                }
            }
        }
        function show(title, body) {
            connectionDetails.active = true
            connectionDetails.item.title = title
            connectionDetails.item.text = body
            connectionDetails.item.open()
        }
    }
    Loader {
        id: clearCookies
        active: false
        sourceComponent: Component {
            // Asked like the program's other confirmations: a card of its own width, a flat
            // cancel and the clearing as the one red button.
            Dialog {
                id: clearCookiesDialog
                objectName: "clearSiteCookiesDialog"
                property string host
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
                focus: true
                width: Math.min(parent ? parent.width - 48 : 400, 400)
                title: Catalog.text("browser_extra", "site_info_clear_cookies_title")
                background: Rectangle { radius: 20; color: root.theme.card }
                contentItem: Label {
                    objectName: "clearSiteCookiesBody"
                    text: Catalog.text("browser_extra", "site_info_clear_cookies_body", {host: clearCookiesDialog.host})
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                footer: DialogButtonBox {
                    background: Item {}
                    DialogButton {
                        objectName: "clearSiteCookiesCancel"
                        text: Catalog.text("browser_extra", "common_cancel")
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                    DestructiveButton {
                        objectName: "clearSiteCookiesAction"
                        text: Catalog.text("browser_extra", "site_info_clear_cookies_action")
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                }
                onAccepted: if (root.page) root.page.pageTools.clearSiteCookies()
            }
        }
        function show(host) {
            clearCookies.active = true
            clearCookies.item.host = host
            clearCookies.item.open()
        }
    }

    // The page's download notices ("Download started" and the others) go to the app's message bar.
    Connections {
        target: root.page ? root.page.media.coordinator : null
        function onNoticeRequested(text) { MessageBars.show(text, 3000) }
    }

    // A link for another program opens only after the user says so; the dialog is made the first
    // time a page asks.
    Loader {
        id: externalLink
        readonly property bool asked: root.page !== null && root.page.navigation.externalLinkPrompt !== ""
        property bool made: false
        active: externalLink.asked || externalLink.made
        onLoaded: externalLink.made = true
        sourceComponent: Component {
            Dialog {
                objectName: "externalLinkDialog"
                modal: true
                Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
                focus: true
                parent: externalLink.parent
                anchors.centerIn: parent
                visible: externalLink.asked
                closePolicy: Popup.CloseOnEscape
                onRejected: if (root.page) root.page.navigation.answerExternalLink(false)
                Label {
                    text: root.page ? root.page.navigation.externalLinkPrompt : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    width: Math.min(root.width - 96, 420)
                }
                footer: DialogButtonBox {
                    DialogButton {
                        objectName: "externalLinkCancel"
                        text: Catalog.text("browser_ui", "cancel")
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                    AccentButton {
                        objectName: "externalLinkOpen"
                        text: Catalog.text("browser_ui", "open_app")
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                }
                onAccepted: if (root.page) root.page.navigation.answerExternalLink(true)
            }
        }
    }

    // What private tabs protect, the first time one opens (never again once it has been closed).
    function showPrivateIntro() {
        privateIntro.active = true
        if (privateIntro.item && root.page && root.page.mounted)
            privateIntro.item.show()
    }
    Loader {
        id: privateIntro
        objectName: "privateIntro"
        active: false
        source: AppNavigator.route("/private-browsing-intro")
    }

    ColumnLayout {
        id: pageColumn
        anchors.fill: parent
        spacing: 0

        DesktopBrowserChrome {
            id: chrome
            Layout.fillWidth: true
            page: root.page
            chromeState: chromeState
            dark: root.dark
            showToolbarRow: !root.bottomNavEnabled
            onHomeRequested: root.leaveRequested()
            onDownloadsRequested: downloadsPopoverSlot.ensure().openAt(false)
        }

        Item {
            id: webArea
            objectName: "webArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // The tabs' views and the error overlay over them; above the bottom navigation while
            // its dock is out.
            Loader {
                objectName: "webContent"
                anchors.fill: parent
                anchors.bottomMargin: root.webBottomPadding
                Behavior on anchors.bottomMargin { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                active: root.page !== null
                sourceComponent: PlatformBrowserPage {
                    state: root.page
                    accent: ThemeColorService.accent
                    dark: root.dark
                }
            }

            Loader {
                id: findBar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                active: root.page !== null && root.page.navigation.findBarVisible && root.activeController !== null
                // The bars' files are read the first time each shows.
                source: "FindInPageBar.qml"
                onLoaded: {
                    findBar.item.controller = Qt.binding(() => root.activeController)
                    findBar.item.dark = Qt.binding(() => root.dark)
                    findBar.item.closeRequested.connect(() => root.page.navigation.findBarVisible = false)
                }
            }

            Loader {
                id: zoomBar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.bottomMargin: 10 + root.webBottomPadding
                active: root.page !== null && root.page.navigation.zoomBarVisible
                function follow() {
                    if (zoomBar.active)
                        zoomBar.setSource(Qt.resolvedUrl("LiveZoomBar.qml"), {page: root.page})
                    else
                        zoomBar.source = ""
                }
                onActiveChanged: zoomBar.follow()
                Component.onCompleted: zoomBar.follow()
                onLoaded: {
                    zoomBar.item.page = Qt.binding(() => root.page)
                    zoomBar.item.dark = Qt.binding(() => root.dark)
                }
            }

        }
    }

    // Made while the bottom navigation is on, so a window without it pays nothing for it.
    Loader {
        id: bottomNav
        active: root.bottomNavEnabled && root.page !== null
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // Lifted over the on-screen keyboard while an address field is edited; the page itself
        // keeps its size.
        anchors.bottomMargin: ChromeFlags.isUrlBarEditing ? root.chromeState.keyboardInset : 0
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
        sourceComponent: BrowserBottomNavigationBar {
            objectName: "bottomNavigation"
            page: root.page
            chromeState: root.chromeState
            dark: root.dark
            backdropSource: pageColumn
            onHomeRequested: root.leaveRequested()
            onDownloadsRequested: downloadsPopoverSlot.ensure().openAt(true)
        }
    }

    // The bottom navigation's sheets: the search sheet, the engine picker of the menu and the
    // back and forward history of the active tab; each read and made the first time it is asked for.
    Loader {
        id: searchSheet
        active: false
        source: "InlineSearchSheet.qml"
        onLoaded: {
            searchSheet.item.dark = Qt.binding(() => root.dark)
            searchSheet.item.logoUrl = Qt.binding(() => chromeState.searchLogoUrl)
            searchSheet.item.submitRequested.connect(text => chromeState.onTitleSubmitted(text))
            searchSheet.item.voiceRequested.connect(() => chromeState.listenForSearch())
        }
        function show(history, privateTab) {
            searchSheet.active = true
            searchSheet.item.show(history, privateTab)
        }
    }
    Loader {
        id: enginePicker
        active: false
        source: "SearchEnginePickerSheet.qml"
        onLoaded: {
            const pickerSheet = enginePicker.item
            pickerSheet.dark = Qt.binding(() => root.dark)
            pickerSheet.rows = Qt.binding(() => chromeState.searchEngineRows)
            pickerSheet.title = Qt.binding(() => Catalog.text("chrome_settings", "qa_search_engine"))
            pickerSheet.chosen.connect(function(id) {
                chromeState.chooseSearchEngine(id)
                pickerSheet.close()
            })
        }
        function open() {
            enginePicker.active = true
            enginePicker.item.open()
        }
    }
    Loader {
        id: navTrailSheet
        active: false
        source: "NavTrailSheet.qml"
        onLoaded: {
            const trailSheet = navTrailSheet.item
            trailSheet.dark = Qt.binding(() => root.dark)
            trailSheet.forward = Qt.binding(() => chromeState.navTrailForward)
            trailSheet.entries = Qt.binding(() => chromeState.navTrail)
            trailSheet.chosen.connect(function(url) {
                trailSheet.close()
                if (root.activeController)
                    root.activeController.load(url)
            })
        }
        function open() {
            navTrailSheet.active = true
            navTrailSheet.item.open()
        }
    }
    Connections {
        target: chromeState
        function onSearchSheetRequested(history, privateTab) { searchSheet.show(history, privateTab) }
        // A voice search answers the sheet that asked for it.
        function onVoiceHeard(text) {
            if (searchSheet.item)
                searchSheet.item.voiceHeard(text)
        }
        function onSearchEnginePickerRequested() { enginePicker.open() }
        function onNavTrailSheetRequested() { navTrailSheet.open() }
    }

    // The downloads popover: the six newest downloads with their controls, over a barrier that
    // closes it, at the top right (86 below the top, 12 from the right) or above the bottom edge.
    LazyPopup {
        id: downloadsPopoverSlot
        Popup {
            id: downloadsPopover
            objectName: "downloadsPopoverHost"
            property bool bottomCentre: false
            function openAt(bottomCentre) {
                downloadsPopover.bottomCentre = bottomCentre
                downloadsPopover.open()
            }
            parent: Overlay.overlay
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            focus: true
            dim: false
            padding: 0
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            x: downloadsPopover.bottomCentre ? (root.width - width) / 2 : root.width - width - 12
            y: downloadsPopover.bottomCentre ? root.height - height - 82 : 86
            width: 390
            background: Item {}
            enter: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
                    NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 150; easing.type: Easing.OutCubic }
                }
            }
            contentItem: Loader {
                id: popoverCard
                Accessible.name: Catalog.text("browser_ui", "downloads_title")
                active: downloadsPopover.visible
                source: AppNavigator.route("/downloads-popover")
            }
            Connections {
                target: popoverCard.item
                ignoreUnknownSignals: true
                function onOpenDownloads() {
                    downloadsPopover.close()
                    root.downloadsPageRequested()
                }
                function onCloseRequested() { downloadsPopover.close() }
            }
        }
    }

    // The page's message bar: one message at a time, gone after its time.
    Rectangle {
        id: messageBar
        objectName: "browserMessageBar"
        property bool isError: false
        property color colour: root.theme.snackbar
        function show(text, durationMs, isError) {
            messageBar.showColoured(text, durationMs, isError ? ThemeColorService.destructive : root.theme.snackbar)
            messageBar.isError = isError
        }
        function showColoured(text, durationMs, colour) {
            messageBar.isError = false
            messageText.text = text
            messageBar.colour = colour
            messageBar.visible = true
            hideTimer.interval = Math.min(durationMs > 0 ? durationMs : 4000, 5000)
            hideTimer.restart()
        }
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16 + root.navBottomInset
        width: Math.min(parent.width - 32, messageText.implicitWidth + 32)
        height: messageText.implicitHeight + 20
        radius: 10
        color: messageBar.colour
        Label {
            id: messageText
            anchors.centerIn: parent
            width: parent.width - 32
            color: ThemeColorService.textOn(messageBar.colour)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Timer {
            id: hideTimer
            onTriggered: messageBar.visible = false
        }
    }

    // Extension installs over the page: prompts, the review, cards, the pill, the installed
    // extensions sheet and the store page's banner.
    ExtensionInstallLayer {
        id: extensionInstalls
        objectName: "extensionInstallLayer"
        anchors.fill: parent
        page: root.page
        dark: root.dark
        bottomInset: root.navBottomInset
        onMessageRequested: function(text, durationMs, colour) { messageBar.showColoured(text, durationMs, colour) }
        onMessagesCleared: messageBar.visible = false
        onExtensionsPageRequested: extensionsPageSlot.open()
    }

    // The sign-in completion control: captures the session of the active tab and closes the page.
    Rectangle {
        id: signInDone
        objectName: "signInCompletionControl"
        visible: root.page !== null && root.signInCaptureDomain !== ""
        z: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + root.navBottomInset
        height: 48
        radius: 24
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: ThemeColorService.accent }
            GradientStop { position: 1; color: ThemeColorService.accentDark }
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: PlatformGlyphs.success.text
                font.family: PlatformGlyphs.success.family
                font.pixelSize: 20
                color: ThemeColorService.textOn(ThemeColorService.accent)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.page ? root.page.navigation.signInCompletionText() : ""
                textFormat: Text.PlainText
                color: ThemeColorService.textOn(ThemeColorService.accent)
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
        TapHandler { onTapped: root.page.navigation.captureSignInCookiesAndPop() }
    }

    Connections {
        target: root.page
        enabled: root.closesItself
        function onRoutePopRequested(result) { AppNavigator.closeWithResult(root, result) }
    }
    onLeaveRequested: if (root.closesItself) AppNavigator.closeWithResult(root, null)

    Component.onCompleted: {
        root.page = BrowserSession.openPageWith(root, root.initialUrl, root.isPrivate, root.asNewTab,
                                                root.signInCaptureDomain, root.imageSearchUploadPath, root.failedLinks)
        // Opened as a private page: the introduction after the first frame.
        if (root.isPrivate)
            Qt.callLater(root.showPrivateIntro)
    }
    Component.onDestruction: BrowserSession.closePage(root.page)
}
