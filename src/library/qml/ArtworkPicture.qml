pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Library

// The artwork square's picture: the embedded art or artwork URI when it loads, the generated cover
// of the file otherwise, never an empty square.
Item {
    id: picture
    property string source: ""
    property string file: ""
    property color accent: PlayerLook.accentFor(picture.file)
    // A translucent layer over the picture; the generated cover draws it under its logo.
    property color veil: "transparent"
    readonly property bool showsCover: image.status !== Image.Ready

    GeneratedCover {
        anchors.fill: parent
        visible: picture.showsCover
        file: picture.file
        accent: picture.accent
        veil: picture.veil
    }
    Image {
        id: image
        objectName: "artworkImage"
        anchors.fill: parent
        source: picture.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
        sourceSize.width: 520
    }
}
