pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// Page 2: shown only for the moment it takes the browser page to open.
Page {
    objectName: "browserLaunchPlaceholder"
    background: null

    BusyIndicator {
        anchors.centerIn: parent
        running: parent.visible
    }
}
