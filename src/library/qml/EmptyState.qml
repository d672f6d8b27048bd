pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The empty view of the library tabs: a tinted badge with the icon, a bold title and a message.
ColumnLayout {
    id: empty
    property int codePoint: 0xe405
    property string title: ""
    property string message: ""
    property color accent: "#E53935"
    property color foreground: "black"
    spacing: 10

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 72
        height: 72
        radius: 36
        color: Qt.rgba(empty.accent.r, empty.accent.g, empty.accent.b, 0.12)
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
        color: Qt.rgba(empty.foreground.r, empty.foreground.g, empty.foreground.b, 0.6)
        wrapMode: Text.Wrap
    }
}
