pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Home
import Corvane.I18n
import Corvane.Library
import Corvane.Navigation
import Corvane.Platform
import Corvane.Ui

// The start screen: three pages side by side (home, start page, the browser launch placeholder),
// with every browser page it opens pushed above them.
Item {
    id: root
    objectName: "mainNavigation"

    // The state, for tests and for the screens that open from here.
    readonly property alias state: nav
    readonly property alias stack: stack
    readonly property bool dark: Holders.theme ? Holders.theme.dark : true
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property HomeBackgroundNotifier homeBackground: HomeBackgroundOffer.notifier
    // A background applies to the current brightness; the scaffold is then transparent.
    readonly property bool withBackground: root.homeBackground !== null && root.homeBackground.revision >= 0
                                           && root.homeBackground.hasBackgroundFor(root.dark)
    readonly property color canvas: root.theme.scaffold
    // Text drawn straight on the user's background (the start page's headers) reads by that
    // background's own luminance, under the shade the background layer lays on a mid grey.
    readonly property color overBackgroundGround: root.withBackground
        ? ThemeColorService.shadedGround((root.homeBackground.revision, root.homeBackground.groundColourFor(root.dark)))
        : ScreenTheme.colors.scaffold
    readonly property color overBackgroundText: ThemeColorService.textOn(root.overBackgroundGround)
    property real pagePosition: 1

    // A launch that opens a web page leaves the home and start pages unmade while that page covers
    // them, until the start screen shows again: the first frames draw little, the UI thread, whose
    // turns the web engine's own work shares, is free for the page, and no memory goes to pages
    // nobody sees. Should no page come, a while after.
    readonly property bool launchOpensPage: Holders.bootstrap !== null && Holders.bootstrap.launchOpensPage === true
                                            && Holders.bootstrap.firstLaunch === false
    property bool homePagesReleased: false
    property bool leftTheStartScreen: false
    readonly property bool homePagesMade: root.homePagesReleased || !root.launchOpensPage
    function releaseHomePages() { root.homePagesReleased = true }
    // Once they may be, the home and start pages are made (once; they stay).
    onHomePagesMadeChanged: root.makeHomePages()
    function makeHomePages() {
        if (!root.homePagesMade || homePageSlot.item)
            return
        homePageSlot.setSource("qrc:/Corvane/Home/qml/HomePage.qml", {
            homeBackground: Qt.binding(() => root.homeBackground),
            backdrop: navBg,
            backdropShift: Qt.binding(() => pages.contentItem ? (pages.contentItem as ListView).contentX : 0),
            dark: Qt.binding(() => root.dark),
            bottomNav: Qt.binding(() => nav.lists.bottomLayout),
            // The main navigation opens on the start page; from the home page, back is there.
            canGoBack: true,
            // The page's tap handlers would otherwise take the clicks meant for the sheet over it.
            enabled: Qt.binding(() => !customiseSheet.shown)
        })
        startPageSlot.setSource("qrc:/Corvane/Navigation/qml/StartPage.qml", {
            nav: nav,
            dark: Qt.binding(() => root.dark),
            withBackground: Qt.binding(() => root.withBackground),
            overBackgroundText: Qt.binding(() => root.overBackgroundText),
            overBackgroundGround: Qt.binding(() => root.overBackgroundGround),
            pagePosition: Qt.binding(() => root.pagePosition)
        })
    }
    Timer {
        id: homePagesFallback
        interval: 5000
        running: !root.homePagesMade
        onTriggered: root.releaseHomePages()
    }

    // A short floating message, replacing any shown.
    function showMainNavSnack(text) {
        MessageBars.dismiss()
        MessageBars.show(text, 2000)
    }
    function pushGallery(filter) {
        AppNavigator.push("qrc:/Corvane/Storage/qml/GalleryPage.qml", {initialFilter: filter})
    }

    function pushBrowser(url, isPrivate, asNewTab) {
        if (BrowserSession.pageView.toString() === "")
            return
        // A launch's page comes at once: nothing was shown that it could fade in over, and the
        // fade's frames would keep the UI thread waiting on the render thread's first, slow frame
        // of the page while the page's request waits for the UI thread.
        const page = stack.push(BrowserSession.pageView, {initialUrl: url, isPrivate: isPrivate, asNewTab: asNewTab},
                                root.homePagesMade ? StackView.Transition : StackView.Immediate)
        if (!page)
            return
        page.leaveRequested.connect(function() { root.popBrowser(page) })
        // The page covers the start screen: its pages are made when it shows again.
        homePagesFallback.stop()
        // The downloads popover's "Open Downloads".
        if (page.downloadsPageRequested)
            page.downloadsPageRequested.connect(function() { root.openDownloads() })
    }
    // The downloads screen opens above the start screen; the screens it leads to open on the root
    // navigator, and a download's page opens as a new tab in place of the downloads screen.
    function openDownloads() {
        const page = stack.push(AppNavigator.route("/downloads"), {})
        if (!page)
            return null
        page.closeRequested.connect(function() { root.popPage(page) })
        page.galleryRequested.connect(function() { AppNavigator.push("qrc:/Corvane/Storage/qml/GalleryPage.qml", {}) })
        page.imageViewerRequested.connect(function(path) {
            AppNavigator.push("qrc:/Corvane/Storage/qml/FullScreenImagePage.qml", {filePath: path})
        })
        page.browserPageRequested.connect(function(url) {
            root.popPage(page)
            root.pushBrowser(url.toString(), false, true)
        })
        return page
    }
    // The extension library opens above the start screen; the stored state is read again once it closes.
    // A second tap on the tile while the library opens (or is open) shows that one library.
    property Item extensionLibrary: null
    function openExtensionStore() {
        if (root.extensionLibrary && root.extensionLibrary.StackView.index >= 0) {
            if (stack.currentItem !== root.extensionLibrary)
                stack.pop(root.extensionLibrary)
            return root.extensionLibrary
        }
        const page = stack.push("qrc:/Corvane/Extensions/qml/ExtensionLibraryPage.qml", {closesItself: false})
        if (!page)
            return null
        root.extensionLibrary = page
        page.closeRequested.connect(function() {
            root.popPage(page)
            if (root.extensionLibrary === page)
                root.extensionLibrary = null
            nav.loadPrefs()
        })
        return page
    }
    // The saved links open above the start screen; a link opened in the browser takes their place
    // (the screen closes itself and opens it through the browser session).
    function openLinkStorage(initialUrl) {
        const page = stack.push(AppNavigator.route("/saved-links"), {initialUrl: initialUrl || ""})
        if (!page)
            return null
        page.closeRequested.connect(function() { root.popPage(page) })
        return page
    }
    // A tapped download notice: the downloads screen, one at a time.
    property Item noticeScreen: null
    property bool noticeScreenShown: false
    function openDownloadsForNotice() {
        root.noticeScreen = root.openDownloads()
        root.noticeScreenShown = root.noticeScreen !== null
        if (root.noticeScreenShown)
            NavigatorRequests.downloadsScreenOpened()
    }
    function followNoticeScreen() {
        if (!root.noticeScreenShown)
            return
        if (root.noticeScreen && stack.find(function(item) { return item === root.noticeScreen }) !== null)
            return
        root.noticeScreen = null
        root.noticeScreenShown = false
        NavigatorRequests.downloadsScreenClosed()
    }

    Connections {
        target: NavigatorRequests
        function onDownloadsScreenRequested() { root.openDownloadsForNotice() }
        function onDownloadedFileOpenRequested(path) {
            const page = root.openDownloads()
            if (page)
                page.openDownloadedFile(path)
        }
        function onLinkStorageRequested(initialUrl) { root.openLinkStorage(initialUrl) }
        function onDownloadCompletePopupRequested(path) {
            completePopup.ensure().show(path, Catalog.text("quick_download", "snackbar_download_completed"))
        }
    }
    // A screen asks to close: it goes, with anything opened over it meanwhile. Asked while a screen
    // still slides in, it goes once the slide has ended: Qt 6.4's stack, popped in the middle of a
    // slide that a busy UI thread had held up, left the popped screen drawn over the start screen.
    property Item closingPage: null
    function popPage(page) {
        if (stack.depth <= 1 || !page || page.StackView.index < 0)
            return
        if (stack.busy) {
            root.closingPage = page
            return
        }
        if (stack.currentItem === page) {
            stack.pop()
            return
        }
        const index = page.StackView.index
        if (index > 0)
            stack.pop(stack.get(index - 1))
    }
    function popBrowser(page) {
        if (stack.depth > 1 && stack.currentItem === page)
            stack.pop()
    }

    // The settings command while no browser page is open.
    Connections {
        target: BrowserSession
        function onSettingsRequested() { AppNavigator.pushRoute("/settings") }
    }

    MainNavControllerState {
        id: nav
        pageView: pages
        onMainHomeJumpRequested: root.jumpToHomePage()
        onBrowserRequested: function(url, isPrivate, asNewTab) { root.pushBrowser(url, isPrivate, asNewTab) }
        onExtensionStoreRequested: root.openExtensionStore()
        onStartPageRequested: pages.showPage(1)
        onAccountSheetRequested: AppNavigator.pushRoute("/account")
        onAddShortcutSheetRequested: addShortcutSheet.open()
        onAppsSheetRequested: appsSheet.open()
        onHistorySheetRequested: historySheet.open()
        onBookmarksSheetRequested: bookmarksSheet.open()
        onHomeRequested: root.goHome()
        onTabsSheetRequested: tabsSheet.open()
        onSettingsPageRequested: AppNavigator.pushRoute("/settings")
        onMoreSheetRequested: {
            nav.loadPrefs()
            moreSheet.open()
        }
        onQuitDialogRequested: quitDialog.open()
    }
    Connections {
        target: nav.search
        function onEnginePickerRequested() { enginePicker.open() }
    }
    Connections {
        target: nav.pill
        function onPromptRequested() { clipboardPrompt.open() }
        function onLinkSheetRequested(url) { linkSheet.ensure().show(url) }
    }

    // Every screen and sheet above the start screen closes and the start page shows.
    function goHome() {
        AppNavigator.popToRoot()
        historySheet.close()
        bookmarksSheet.close()
        enginePicker.close()
        moreSheet.close()
        appsSheet.close()
        tabsSheet.close()
        addShortcutSheet.close()
        if (stack.depth > 1)
            stack.pop(null)
        pages.showPage(1)
    }

    // The quick downloader's open-home requests: the home page at once, without the slide.
    function jumpToHomePage() {
        const list = pages.contentItem as ListView
        if (!list) {
            pages.showPage(1)
            return
        }
        const duration = list.highlightMoveDuration
        list.highlightMoveDuration = 0
        pages.showPage(1)
        list.positionViewAtIndex(1, ListView.Beginning)
        Qt.callLater(function() { list.highlightMoveDuration = duration })
    }
    Rectangle {
        objectName: "mainNavCanvas"
        anchors.fill: parent
        color: root.withBackground && root.homePagesMade ? "transparent" : root.canvas
    }
    // Like the pages, the background waits for a launch's web page.
    NavBgLayer {
        id: navBg
        anchors.fill: parent
        visible: root.withBackground && root.homePagesMade
        background: root.homeBackground
        dark: root.dark
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: shell
        // Screens opened from here fade in while sliding up from 2.5 % of their height, 250 ms.
        pushEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250; easing.type: Easing.OutQuad }
            NumberAnimation { property: "y"; from: stack.height * 0.025; to: 0; duration: 250; easing.type: Easing.OutCubic }
        }
        pushExit: Transition { PauseAnimation { duration: 250 } }
        popEnter: Transition { PauseAnimation { duration: 250 } }
        popExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 250; easing.type: Easing.InQuad }
            NumberAnimation { property: "y"; from: 0; to: stack.height * 0.025; duration: 250; easing.type: Easing.InCubic }
        }
        onBusyChanged: {
            if (stack.busy || !root.closingPage)
                return
            const page = root.closingPage
            root.closingPage = null
            root.popPage(page)
        }
        onDepthChanged: {
            // Back on the start screen (not its first showing) it needs its pages.
            if (stack.depth > 1)
                root.leftTheStartScreen = true
            if (stack.depth === 1) {
                if (root.leftTheStartScreen)
                    root.releaseHomePages()
                nav.browserClosed()
            }
            root.followNoticeScreen()
        }
    }

    Item {
        id: shell

        PageSwipeView {
            id: pages
            objectName: "mainNavPages"
            anchors.fill: parent
            currentIndex: 1
            // Laid out right to left at its making or at a new width (the pages run from the view's
            // right edge), the page list takes whichever page then lies at its start as the current
            // one, with nobody moving it: the page shown before is put back once the frame has laid
            // the list out. (A language switched while it shows keeps its page.)
            property int keptIndex: 1
            // From its making until its first laid-out frame in a window, and from a new width
            // until the frame after.
            property bool relayingOut: true
            property QtObject settleWindow: null
            onCurrentIndexChanged: {
                if (!pages.relayingOut || (pages.contentItem as ListView).moving)
                    pages.keptIndex = pages.currentIndex
            }
            Component.onCompleted: pages.keepPageThroughLayout()
            Window.onWindowChanged: pages.keepPageThroughLayout()
            function keepPageThroughLayout() {
                pages.relayingOut = true
                const window = pages.Window.window
                if (!window || pages.settleWindow === window)
                    return
                pages.settleWindow = window
                const settle = () => {
                    window.afterAnimating.disconnect(settle)
                    pages.settleWindow = null
                    pages.relayingOut = false
                    const list = pages.contentItem as ListView
                    if (pages.currentIndex === pages.keptIndex || list.moving)
                        return
                    pages.setCurrentIndex(pages.keptIndex)
                    list.positionViewAtIndex(pages.keptIndex, ListView.Beginning)
                }
                window.afterAnimating.connect(settle)
            }
            function showPage(index) {
                pages.keptIndex = index
                pages.setCurrentIndex(index)
            }

            // The two pages are read from their files when they are first made (makeHomePages),
            // with what each uses: a launch that opens a web page neither makes nor compiles them.
            Loader {
                id: homePageSlot
                objectName: "homePageSlot"
                onLoaded: {
                    const page = homePageSlot.item
                    page.browserRequested.connect(url => nav.openBrowser(url))
                    page.galleryRequested.connect(filter => root.pushGallery(filter))
                    page.customiseRequested.connect(() => customiseSheet.open())
                    page.backRequested.connect(() => pages.showPage(1))
                }
            }
            Loader {
                id: startPageSlot
                objectName: "startPageSlot"
                onLoaded: {
                    const page = startPageSlot.item
                    page.pageRequested.connect(index => pages.showPage(index))
                    page.seeAllRequested.connect(() => nav.showMoreSheet())
                }
            }
            BrowserLaunchPlaceholder { dark: root.dark }
        }

        // Which page the view shows, 0 to 2, also between two: counted from the home page's own
        // place, as right to left the pages run leftwards from it.
        function readPagePosition() {
            const list = pages.contentItem as ListView
            if (!list || list.width <= 0)
                return
            const along = (list.contentX - homePageSlot.x) / list.width
            root.pagePosition = list.effectiveLayoutDirection === Qt.RightToLeft ? -along : along
            // The row laid out again (a new width, a language read the other way) moves the view
            // with nobody swiping: only a drag or a flick, or the browser's page chosen, leads there.
            if (list.moving || pages.currentIndex === 2)
                nav.pagePositionChanged(root.pagePosition, !list.dragging)
        }
        Connections {
            target: pages.contentItem
            function onContentXChanged() { shell.readPagePosition() }
            function onEffectiveLayoutDirectionChanged() { shell.readPagePosition() }
            function onWidthChanged() { pages.keepPageThroughLayout() }
        }
        Connections {
            target: homePageSlot
            function onXChanged() { shell.readPagePosition() }
        }
    }

    // The sheets and dialogs are files of their own, read on their first opening.
    LazyPopup {
        id: moreSheet
        source: Qt.resolvedUrl("MoreSheet.qml")
        properties: ({nav: nav, dark: Qt.binding(() => root.dark)})
        onCreated: function(sheet) {
            sheet.downloadsRequested.connect(root.openDownloads)
            sheet.settingsRequested.connect(() => AppNavigator.pushRoute("/settings"))
            sheet.savedLinksRequested.connect(() => root.openLinkStorage(""))
            sheet.videosRequested.connect(() => root.pushGallery("videos"))
        }
    }
    LazyPopup {
        id: appsSheet
        source: Qt.resolvedUrl("AppsSheet.qml")
        properties: ({nav: nav, dark: Qt.binding(() => root.dark)})
    }
    LazyPopup {
        id: tabsSheet
        source: Qt.resolvedUrl("TabsSheet.qml")
        properties: ({dark: Qt.binding(() => root.dark)})
        onCreated: function(sheet) {
            sheet.closedWith.connect((privateTab, openSettings, tabIndex) => nav.tabsSheetClosed(privateTab, openSettings, tabIndex))
        }
    }
    LazyPopup {
        id: quitDialog
        source: Qt.resolvedUrl("QuitDialog.qml")
        properties: ({dark: Qt.binding(() => root.dark)})
        onCreated: function(dialog) { dialog.answered.connect(quit => nav.quitAnswered(quit)) }
    }
    LazyPopup {
        id: clipboardPrompt
        source: Qt.resolvedUrl("ClipboardPromptDialog.qml")
        properties: ({dark: Qt.binding(() => root.dark)})
        onCreated: function(dialog) { dialog.answered.connect(detect => nav.pill.promptAnswered(detect)) }
    }
    LazyPopup {
        id: linkSheet
        source: Qt.resolvedUrl("LinkActionSheet.qml")
        properties: ({nav: nav, dark: Qt.binding(() => root.dark)})
        onCreated: function(sheet) { sheet.saveLinkRequested.connect(url => root.openLinkStorage(url)) }
    }
    LazyPopup {
        id: historySheet
        source: Qt.resolvedUrl("HistorySheet.qml")
        properties: ({nav: nav, dark: Qt.binding(() => root.dark)})
    }
    LazyPopup {
        id: bookmarksSheet
        source: Qt.resolvedUrl("BookmarksSheet.qml")
        properties: ({nav: nav, dark: Qt.binding(() => root.dark)})
    }
    LazyPopup {
        id: enginePicker
        source: Qt.resolvedUrl("EnginePickerSheet.qml")
        properties: ({nav: nav, dark: Qt.binding(() => root.dark)})
    }

    LazyPopup {
        id: addShortcutSheet
        source: Qt.resolvedUrl("AddShortcutSheet.qml")
        properties: ({nav: nav, dark: Qt.binding(() => root.dark)})
        onCreated: function(sheet) { sheet.messageRequested.connect(text => root.showMainNavSnack(text)) }
    }

    // The home background's customise sheet.
    LazyPopup {
        id: customiseSheet
        source: "qrc:/Corvane/Home/qml/CustomiseSheet.qml"
        properties: ({notifier: Qt.binding(() => root.homeBackground), appDark: Qt.binding(() => root.dark)})
    }

    // A finished download announces itself with share and folder buttons.
    LazyPopup {
        id: completePopup
        source: AppNavigator.route("/download-complete-popup")
        properties: ({objectName: "downloadCompletePopup", width: Qt.binding(() => Math.min(root.width - 32, 560))})
        onCreated: function(popup) {
            popup.x = Qt.binding(() => (root.width - popup.width) / 2)
            // By the height its content asks for (the height it takes once placed follows its place).
            popup.y = Qt.binding(() => root.height - popup.implicitHeight - 24)
            popup.shareRequested.connect(path => NavigatorRequests.shareFileRequested(path))
            popup.folderRequested.connect(() => NavigatorRequests.downloadsFolderRequested())
        }
    }

    Component.onCompleted: {
        root.makeHomePages()
        nav.initState()
        NavigatorRequests.ready = true
    }
    Component.onDestruction: {
        NavigatorRequests.ready = false
        nav.dispose()
    }
}
