pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Platform
import Corvane.Ui

// A screen the assistant opened on the root navigator: the page itself, whose close request (when it
// has one) takes it off the navigator again.
Page {
    id: host
    objectName: "osselScreenHost"

    required property url page
    property var pageProperties: ({})
    readonly property alias screen: loader.item

    Loader {
        id: loader
        anchors.fill: parent
        Component.onCompleted: loader.setSource(host.page, host.pageProperties)
        onLoaded: {
            const item = loader.item
            if (item.closeRequested)
                item.closeRequested.connect(function() { AppNavigator.pop() })
        }
    }
}
