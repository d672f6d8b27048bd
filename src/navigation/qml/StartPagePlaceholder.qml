pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// Page 1 of the main navigation until the start page is built: the wordmark only.
Page {
    objectName: "startPage"
    background: null

    Label {
        anchors.centerIn: parent
        text: "Corvane"
        font.pixelSize: 34
        font.weight: Font.Bold
    }
}
