pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Shell

// The start screen: three pages side by side (home, start page, the browser launch placeholder),
// with every browser page it opens pushed above them.
Item {
    id: root
    objectName: "mainNavigation"

    // The state, for tests and for the screens that open from here.
    readonly property alias state: nav
    readonly property alias stack: stack

    function pushBrowser(url, isPrivate, asNewTab) {
        if (BrowserSession.pageView.toString() === "")
            return
        const page = stack.push(BrowserSession.pageView, {initialUrl: url, isPrivate: isPrivate, asNewTab: asNewTab})
        if (page)
            page.leaveRequested.connect(function() { root.popBrowser(page) })
    }
    // The downloads screen opens above the start screen; the screens it leads to open on the root
    // navigator, and a download's page opens as a new tab in place of the downloads screen.
    function openDownloads() {
        const page = stack.push("qrc:/Corvane/Downloadsui/qml/DownloadsPage.qml", {})
        if (!page)
            return
        page.closeRequested.connect(function() { root.popPage(page) })
        page.galleryRequested.connect(function() { AppNavigator.push("qrc:/Corvane/Storage/qml/GalleryPage.qml", {}) })
        page.imageViewerRequested.connect(function(path) {
            AppNavigator.push("qrc:/Corvane/Storage/qml/FullScreenImagePage.qml", {filePath: path})
        })
        page.browserPageRequested.connect(function(url) {
            root.popPage(page)
            root.pushBrowser(url.toString(), false, true)
        })
    }
    function popPage(page) {
        if (stack.depth > 1 && stack.currentItem === page)
            stack.pop()
    }
    function popBrowser(page) {
        if (stack.depth > 1 && stack.currentItem === page)
            stack.pop()
    }

    MainNavControllerState {
        id: nav
        onBrowserRequested: function(url, isPrivate, asNewTab) { root.pushBrowser(url, isPrivate, asNewTab) }
        onStartPageRequested: pages.setCurrentIndex(1)
    }

    StackView {
        id: stack
        anchors.fill: parent
        // The window's caption band stays clear.
        anchors.topMargin: Insets.top
        initialItem: shell
        onDepthChanged: if (stack.depth === 1) nav.browserClosed()
    }

    Item {
        id: shell

        SwipeView {
            id: pages
            objectName: "mainNavPages"
            anchors.fill: parent
            currentIndex: 1

            HomePagePlaceholder {}
            StartPagePlaceholder {}
            BrowserLaunchPlaceholder {}
        }

        Connections {
            target: pages.contentItem
            function onContentXChanged() {
                const list = pages.contentItem
                if (list.width > 0)
                    nav.pagePositionChanged(list.contentX / list.width, !list.dragging)
            }
        }

        RoundButton {
            objectName: "downloadsButton"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 12
            flat: true
            Accessible.name: qsTr("Downloads")
            // A mid grey reads on the light and the dark start screen alike.
            contentItem: GlyphIcon { glyph: PlatformGlyphs.download; size: 22; color: "#8e8e93" }
            onClicked: root.openDownloads()
        }

        PageIndicator {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            count: pages.count
            currentIndex: pages.currentIndex
            interactive: true
            onCurrentIndexChanged: pages.currentIndex = currentIndex
        }
    }

    Component.onCompleted: nav.initState()
    Component.onDestruction: nav.dispose()
}
