pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Home
import Corvane.Navigation
import Corvane.Platform
import Corvane.Ui

// The tabs page: the tab overview over the stored tabs, outside the browser page. Opening a tab,
// a new tab of either kind and closing all tabs close the page; the browser opens where asked.
Item {
    id: page
    objectName: "tabsManagementPage"

    readonly property bool dark: Holders.theme ? Holders.theme.dark : true
    readonly property var theme: page.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property HomeBackgroundNotifier homeBackground: HomeBackgroundOffer.notifier
    readonly property alias overview: tabsView
    readonly property alias host: tabsHost

    function leave() { AppNavigator.pop() }
    function leaveForBrowser(url, isPrivate) {
        page.leave()
        BrowserSession.openBrowserPage(url, isPrivate)
    }

    Rectangle {
        anchors.fill: parent
        color: page.homeBackground !== null && page.homeBackground.hasBackground ? "transparent"
             : page.theme.scaffold
    }

    StoreTabsHost {
        id: tabsHost
        onTabOpened: function(index, url) { page.leaveForBrowser(url, false) }
        onNewTabRequested: page.leave()
        onPrivateTabRequested: page.leaveForBrowser("about:blank", true)
        onAllClosed: page.leave()
        onSettingsRequested: AppNavigator.pushRoute("/settings")
    }

    CenteredContent {
        anchors.fill: parent
        maxWidth: 920
        ChromeTabsView {
            id: tabsView
            anchors.fill: parent
            host: tabsHost
            dark: page.dark
            background: page.homeBackground
        }
    }
}
