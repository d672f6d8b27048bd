pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Chrome

// The browser menu's content with its own menu state, as the browser page's side panel and bottom
// sheet show it. A file of its own so that the page reads the menu's views only when it first opens.
BrowserMenuContent {
    id: pane
    required property BrowserPageChromeState chromeState
    required property bool side
    signal closeRequested()
    signal messageRequested(string text, int durationMs)

    menu: BrowserMenu {
        chromeState: pane.chromeState
        sidePanel: pane.side
        onCloseRequested: pane.closeRequested()
        onMessageRequested: function(text, durationMs) { pane.messageRequested(text, durationMs) }
    }
}
