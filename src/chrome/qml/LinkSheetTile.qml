pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Navigation
import Corvane.Ui

// One row of the press sheets (and of the other sheets that list actions the same way): a glyph,
// the label and an optional second line; a tap anywhere on the row runs its action, as do Return
// and Space once Tab has reached it.
ItemDelegate {
    id: tile
    required property var glyph
    required property string label
    required property color colour
    property string subtitle: ""
    property color glyphColour: tile.colour
    // How many lines the subtitle may take before it ends in an ellipsis (0: no limit).
    property int subtitleLines: 0
    property color subtitleColour: Qt.alpha(tile.colour, 0.6)
    signal tapped()

    width: parent ? parent.width : implicitWidth
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    focusPolicy: Qt.StrongFocus
    onClicked: tile.tapped()
    Keys.onReturnPressed: tile.tapped()
    Keys.onEnterPressed: tile.tapped()

    contentItem: Row {
        spacing: 14
        GlyphIcon {
            id: glyphIcon
            glyph: tile.glyph
            size: 22
            color: tile.glyphColour
            width: 22
            height: tile.subtitle === "" ? texts.height : 22
        }
        Column {
            id: texts
            width: tile.availableWidth - 22 - 14
            spacing: 2
            Label {
                width: parent.width
                text: tile.label
                textFormat: Text.PlainText
                // A name in Latin letters still starts on the leading side.
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 15
                font.weight: Font.Medium
                color: tile.colour
                elide: Text.ElideRight
            }
            Label {
                width: parent.width
                visible: tile.subtitle !== ""
                text: tile.subtitle
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 13
                color: tile.subtitleColour
                wrapMode: Text.Wrap
                maximumLineCount: tile.subtitleLines > 0 ? tile.subtitleLines : Number.MAX_SAFE_INTEGER
                elide: tile.subtitleLines > 0 ? Text.ElideRight : Text.ElideNone
            }
        }
    }
}
