pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui

// The empty view of the library tabs: a tinted badge with the icon, a bold title and a message.
ColumnLayout {
    id: empty
    property int codePoint: 0xe405
    property string title: ""
    property string message: ""
    property color accent: ThemeColorService.accent
    property color foreground: ScreenTheme.colors.text
    property color muted: ScreenTheme.colors.textSecondary
    spacing: 10

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 72
        height: 72
        radius: 36
        color: ThemeColorService.faded(empty.accent, 0.12)
        PlayerIcon { anchors.centerIn: parent; codePoint: empty.codePoint; size: 34; color: empty.accent }
    }
    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: empty.title
        font.bold: true
        color: empty.foreground
        wrapMode: Text.Wrap
    }
    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: empty.message
        font.pixelSize: 13
        color: empty.muted
        wrapMode: Text.Wrap
    }
}
