pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Home

// The home background behind the whole tab overview, over its fallback colour.
Rectangle {
    id: layer
    objectName: "tabsBgLayer"
    property HomeBackgroundNotifier notifier: null
    property bool dark: true

    color: layer.dark ? "#0A0A0A" : "#F5F5F5"
    NavBgLayer {
        anchors.fill: parent
        background: layer.notifier
        dark: layer.dark
        keyPrefix: "tabs-bg-"
    }
}
