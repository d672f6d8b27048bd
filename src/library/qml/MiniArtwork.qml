pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvane.Library
import Corvane.Ui

// The 40 by 40 artwork of the now-playing bars: the item's picture, else the app's logo on a faint
// square (a music note when the logo fails), with a busy overlay while the engine is busy. The logo
// is drawn over that overlay, in the form that reads on the bar's card under it (the square's faint
// ink left aside).
Item {
    id: art
    property string source: ""
    property bool dark: true
    property bool busy: false
    implicitWidth: 40
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: 6
        visible: picture.status !== Image.Ready
        color: ThemeColorService.colorsFor(art.dark).hairline
        // The busy layer, under the logo: the logo reads on the colour it leaves.
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: art.busy ? ScreenTheme.colors.videoScrim : "transparent"
        }
        Image {
            id: logo
            anchors.fill: parent
            anchors.margins: 6
            fillMode: Image.PreserveAspectFit
            // The form that reads on the square as it shows, the busy layer over it included.
            source: ScreenTheme.logoUnder([ThemeColorService.colorsFor(art.dark).card], art.busy ? ScreenTheme.colors.videoScrim : "transparent")
        }
        PlayerIcon {
            anchors.centerIn: parent
            visible: logo.status === Image.Error
            codePoint: 0xe405 // music_note
            size: 22
            color: ThemeColorService.colorsFor(art.dark).textHint
        }
    }
    Image {
        id: picture
        objectName: "miniArtworkImage"
        anchors.fill: parent
        source: art.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: 80
        sourceSize.height: 80
        visible: status === Image.Ready
    }
    Rectangle {
        objectName: "miniArtworkBusy"
        anchors.fill: parent
        radius: 6
        // Over the logo's square that square draws the layer itself.
        color: picture.status === Image.Ready ? ScreenTheme.colors.videoScrim : "transparent"
        opacity: art.busy ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        BusyIndicator {
            anchors.centerIn: parent
            width: 18
            height: 18
            running: art.busy
            Material.accent: ScreenTheme.colors.onVideo
        }
    }
}
