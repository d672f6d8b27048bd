pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Corvane.Library
import Corvane.Ui

// The cover of a file without artwork: a diagonal gradient from the screen accent to a second colour
// of the file name's digest, with the app logo in the middle (a music note when it cannot load). The
// logo is drawn over the veil (a layer laid over the cover, such as the player's loading layer), in
// the form that reads on the colour the tile shows under it.
Item {
    id: cover
    objectName: "generatedCover"
    property string file: ""
    property color accent: PlayerLook.accentFor(cover.file)
    readonly property color secondColor: PlayerLook.coverSecondColor(cover.file)
    property color veil: "transparent"

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: cover.width; y2: cover.height
                GradientStop { position: 0; color: cover.accent }
                GradientStop { position: 1; color: cover.secondColor }
            }
            startX: 0; startY: 0
            PathLine { x: cover.width; y: 0 }
            PathLine { x: cover.width; y: cover.height }
            PathLine { x: 0; y: cover.height }
            PathLine { x: 0; y: 0 }
        }
    }
    // The layer laid over the cover (the player's loading layer), under the logo: the logo reads on
    // the colour it leaves.
    Rectangle {
        anchors.fill: parent
        color: cover.veil
    }
    Image {
        id: logo
        anchors.centerIn: parent
        width: cover.width * 0.45
        height: width
        fillMode: Image.PreserveAspectFit
        source: ScreenTheme.logoUnder([cover.accent, cover.secondColor], cover.veil)
    }
    PlayerIcon {
        anchors.centerIn: parent
        visible: logo.status === Image.Error
        codePoint: 0xe405 // music_note
        size: 96
        color: ScreenTheme.colors.onVideoQuiet
    }
}
