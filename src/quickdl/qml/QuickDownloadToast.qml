pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// The quick-download screen's short message at the bottom: the success colour or the accent for
// failures, white text, gone after two seconds or when the next one comes.
Item {
    id: toast
    objectName: "quickDownloadToast"
    anchors.fill: parent

    property string message: ""
    property bool success: false
    readonly property bool shown: bubble.visible

    function show(text, isSuccess) {
        toast.message = text
        toast.success = isSuccess
        bubble.visible = true
        hideTimer.restart()
    }

    Timer {
        id: hideTimer
        interval: 2000
        onTriggered: bubble.visible = false
    }

    Rectangle {
        id: bubble
        objectName: "quickDownloadToastBubble"
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        width: Math.min(label.implicitWidth + 32, toast.width - 32)
        height: label.implicitHeight + 20
        radius: 10
        color: toast.success ? ThemeColorService.success : ThemeColorService.accentFill

        Label {
            id: label
            objectName: "quickDownloadToastText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, toast.width - 64)
            text: toast.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ThemeColorService.textOn(bubble.color)
            font.pixelSize: 16
        }
    }
}
