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
