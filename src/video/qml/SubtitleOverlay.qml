pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Corvane.Ui

// The current subtitle over a video, in the user's style: plain text (a cue is never markup), at
// most four lines, on its plate, placed at the top, the middle or above the controls. Both players
// lay it over their picture; it lets every touch through.
Item {
    id: overlay
    property string text: ""
    property bool controlsVisible: true
    // The subtitle style service (SubtitleStyleService).
    property QtObject subtitleStyle
    property real cornerRadius: 10
    property real sideInset: 16

    visible: overlay.text.length > 0 && overlay.subtitleStyle !== null

    Item {
        id: column
        objectName: "subtitleColumn"
        x: overlay.sideInset
        width: overlay.width - 2 * overlay.sideInset
        height: plate.height
        y: !overlay.subtitleStyle ? 0
           : overlay.subtitleStyle.position === 2 ? 24
           : overlay.subtitleStyle.position === 1 ? (overlay.height - column.height) / 2
           : overlay.height - column.height - overlay.subtitleStyle.bottomOffset(overlay.controlsVisible)

        Rectangle {
            id: plate
            objectName: "subtitlePlate"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(column.width, cue.width + 24)
            height: cue.height + 16
            radius: overlay.cornerRadius
            color: overlay.subtitleStyle && overlay.subtitleStyle.hasPlate ? overlay.subtitleStyle.plateColor : "transparent"

            Text {
                id: cue
                objectName: "subtitleText"
                x: 12
                y: 8
                width: Math.min(implicitWidth, column.width - 24)
                text: overlay.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: overlay.subtitleStyle ? overlay.subtitleStyle.textColor : ScreenTheme.colors.onVideo
                font.pixelSize: overlay.subtitleStyle ? overlay.subtitleStyle.fontSize : 16
                font.weight: overlay.subtitleStyle ? overlay.subtitleStyle.fontWeight : Font.DemiBold
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.25
                // The outline edge: four hard black shadows around each glyph.
                style: overlay.subtitleStyle && overlay.subtitleStyle.edge === 2 ? Text.Outline : Text.Normal
                styleColor: ScreenTheme.colors.videoGround
                layer.enabled: !!overlay.subtitleStyle && (overlay.subtitleStyle.edge === 1 || overlay.subtitleStyle.edge === 3)
                layer.effect: overlay.subtitleStyle && overlay.subtitleStyle.edge === 3 ? glow : shadow
            }
        }
    }

    Component {
        id: shadow
        DropShadow { radius: 4; samples: 9; verticalOffset: 1; color: ScreenTheme.colors.videoScrim }
    }
    Component {
        id: glow
        Glow { radius: 8; samples: 17; spread: 0.3; color: ScreenTheme.colors.videoGround }
    }
}
