pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Video

// A player's picture in one of the viewer's aspect modes: "fit" (the picture's proportions, bars
// where the page differs), "fill" (the page covered, the overflow cut off), "16:9" and "4:3" (the
// largest box of that ratio, the picture stretched into it).
Item {
    id: picture
    property VideoPlayer player
    property string mode: "fit"
    readonly property real pictureRatio: picture.player && picture.player.aspectRatio > 0 ? picture.player.aspectRatio : 16 / 9
    readonly property real boxRatio: picture.mode === "16:9" ? 16 / 9 : picture.mode === "4:3" ? 4 / 3 : picture.pictureRatio
    readonly property bool cover: picture.mode === "fill"
    readonly property real pageRatio: picture.height > 0 ? picture.width / picture.height : 1
    readonly property real boxWidth: (picture.cover ? picture.boxRatio > picture.pageRatio : picture.boxRatio < picture.pageRatio)
                                     ? picture.height * picture.boxRatio : picture.width
    // A picture of the player has been drawn (the surface is blank before).
    readonly property bool pictureShown: surface.pictureShown
    clip: true

    VideoSurface {
        id: surface
        objectName: "videoSurface"
        player: picture.player
        anchors.centerIn: parent
        width: picture.boxWidth
        height: picture.boxWidth / picture.boxRatio
    }
}
