pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui

// One image file full screen: fitted at first, zoomed with the wheel or a pinch, panned by dragging.
Page {
    id: page
    // Opened on a stack view, the page leaves it by itself when asked to close.
    onCloseRequested: if (page.StackView.view && page.StackView.view.currentItem === page) page.StackView.view.pop()

    required property string filePath
    signal closeRequested()

    background: Rectangle { color: ScreenTheme.colors.videoGround }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: Math.max(width, image.width * image.scale)
        contentHeight: Math.max(height, image.height * image.scale)
        clip: true

        Image {
            id: image
            objectName: "fullScreenImage"
            width: flick.width
            height: flick.height
            anchors.centerIn: parent
            fillMode: Image.PreserveAspectFit
            source: page.filePath.length > 0 ? "file://" + page.filePath.split("/").map(encodeURIComponent).join("/") : ""
            asynchronous: true
            transformOrigin: Item.Center
        }

        PinchHandler {
            target: image
            minimumScale: 1
            maximumScale: 8
        }
        WheelHandler {
            onWheel: event => image.scale = Math.min(8, Math.max(1, image.scale * (event.angleDelta.y > 0 ? 1.1 : 0.9)))
        }
    }

    RoundButton {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        text: "\u2715"
        onClicked: page.closeRequested()
    }
}
