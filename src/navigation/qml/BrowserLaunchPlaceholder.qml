pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Ui

// Page 2: shown only for the moment it takes the browser page to open.
Page {
    id: page
    objectName: "browserLaunchPlaceholder"
    property bool dark: true
    background: null

    Column {
        anchors.centerIn: parent
        spacing: 12
        GlyphIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: PlatformGlyphs.globe
            size: 44
            color: (page.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).textHint
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 18
            height: 18
            // A page of a swipe view stays "visible" while it is out of view: spin only while it
            // is the page on screen, so the idle start screen draws nothing.
            running: page.visible && (page.SwipeView.view ? page.SwipeView.isCurrentItem : true)
        }
    }
}
