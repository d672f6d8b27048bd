pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Accounts
import Corvane.Navigation
import Corvane.Ui

// The anonymous restore code on a pill tinted with the account colour; a tap copies it.
AbstractButton {
    id: pill

    property string code
    property color tint: ScreenTheme.colors.successText

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 12
    background: Rectangle {
        radius: height / 2
        color: ThemeColorService.faded(pill.tint, 0.14)
        border.width: 1
        border.color: ThemeColorService.faded(pill.tint, 0.35)
    }
    contentItem: Row {
        id: row
        spacing: 8
        Text {
            objectName: "codeText"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.code
            color: pill.tint
            font.family: "monospace"
            font.bold: true
            font.pixelSize: 16
            font.letterSpacing: 3
            textFormat: Text.PlainText
        }
        GlyphIcon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: PlatformGlyphs.copy
            size: 16
            color: pill.tint
        }
    }
}
