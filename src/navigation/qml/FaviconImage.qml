pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Navigation

// A site's icon from the shared favicon cache, decoded by the picture provider off the UI thread:
// asked at once when memory knows it, else when the one lookup for its host ends; nothing while
// there is none.
Image {
    id: image
    property alias url: favicon.url
    readonly property bool ready: image.status === Image.Ready && favicon.source.toString() !== ""
    source: favicon.source
    fillMode: Image.PreserveAspectFit
    asynchronous: false
    cache: false

    FaviconImageState { id: favicon }
}
