pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Platform
import Corvane.Ui

// The apps sheet: the user's site store section (the accounts' view, loaded by its address), centred
// to 920 pixels. A site it opens closes the sheet and opens in the browser.
ResponsiveBottomSheet {
    id: sheet
    objectName: "appsSheet"

    property MainNavControllerState nav: null
    property bool dark: true
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property Item section: sectionLoader.item

    backgroundColor: sheet.theme.card
    constraintMaxHeight: sheet.windowHeight * 0.92

    Column {
        width: parent.width
        Item {
            width: parent.width
            height: 20
            Rectangle { anchors.centerIn: parent; width: 40; height: 4; radius: 2; color: sheet.theme.divider }
        }
        CenteredContent {
            width: parent.width
            height: sectionLoader.height
            maxWidth: 920
            Loader {
                id: sectionLoader
                objectName: "siteStoreLoader"
                x: 16
                width: parent.width - 32
                // The section follows the store only while the sheet shows it.
                active: sheet.visible
                source: AppNavigator.route("/site-store-section")
                onLoaded: sectionLoader.item.dark = Qt.binding(function() { return sheet.dark })
            }
        }
        // No bottom safe area on the desktop: only the margin.
        Item { width: parent.width; height: 16 }
    }

    Connections {
        target: sheet.section
        ignoreUnknownSignals: true
        function onOpenRequested(url) {
            sheet.close()
            if (sheet.nav)
                sheet.nav.openBrowser(url)
        }
    }
}
