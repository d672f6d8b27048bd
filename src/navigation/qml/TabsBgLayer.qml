pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Home
import Corvane.Ui

// The home background behind the whole tab overview, over its fallback colour.
Rectangle {
    id: tabsBg
    objectName: "tabsBgLayer"
    property HomeBackgroundNotifier notifier: null
    property bool dark: true
    readonly property var theme: tabsBg.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors

    color: tabsBg.theme.scaffold
    NavBgLayer {
        anchors.fill: parent
        background: tabsBg.notifier
        dark: tabsBg.dark
        keyPrefix: "tabs-bg-"
    }
}
