pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.Navigation
import Corvane.Ui

// One of the More sheet's three wide buttons: the glyph and a one-line label side by side.
Rectangle {
    id: wide
    property var glyph
    property string label: ""
    property color accent: ScreenTheme.accentText
    property color textColor: ScreenTheme.colors.text
    property bool dark: true
    signal clicked()
    Layout.fillWidth: true
    implicitHeight: 56
    radius: 14
    color: Qt.tint((wide.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).card, (wide.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).overlay)
    Row {
        anchors.centerIn: parent
        spacing: 8
        GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: wide.glyph; size: 20; color: wide.accent }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: wide.label
            elide: Text.ElideRight
            font.pixelSize: 13
            font.weight: Font.Medium
            color: wide.textColor
        }
    }
    KeyStop { name: wide.label; onActivated: wide.clicked() }
    TapHandler { onTapped: wide.clicked() }
}
