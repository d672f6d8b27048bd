pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Ui

// The start screen's tabs sheet: the tab overview over the stored tabs. It closes with what to do
// next: a tab to open, a private tab, the settings, or nothing (also when dismissed).
ResponsiveBottomSheet {
    id: sheet
    objectName: "tabsSheet"

    property bool dark: true
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool answered: false
    // The overview, made the first time the sheet opens.
    property ChromeTabsView overview: null
    property bool made: false
    signal closedWith(bool privateTab, bool openSettings, int tabIndex)

    backgroundColor: sheet.theme.scaffold
    constraintMaxHeight: sheet.windowHeight

    function answer(privateTab, openSettings, tabIndex) {
        if (sheet.answered)
            return
        sheet.answered = true
        sheet.close()
        sheet.closedWith(privateTab, openSettings, tabIndex)
    }
    onAboutToShow: {
        sheet.made = true
        sheet.answered = false
        tabsHost.loadGroups()
    }
    onClosed: sheet.answer(false, false, -1)

    StoreTabsHost {
        id: tabsHost
        onTabOpened: function(index, url) { sheet.answer(false, false, index) }
        onNewTabRequested: sheet.answer(false, false, -1)
        onPrivateTabRequested: sheet.answer(true, false, -1)
        onAllClosed: sheet.answer(false, false, -1)
        onSettingsRequested: sheet.answer(false, true, -1)
    }

    Repeater {
        model: sheet.made ? 1 : 0
        delegate: ChromeTabsView {
            width: sheet.contentItem.width
            height: Math.max(320, sheet.windowHeight - 24)
            host: sheet.visible ? tabsHost : null
            dark: sheet.dark
            Component.onCompleted: sheet.overview = this
        }
    }
}
