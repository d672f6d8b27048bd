pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.Navigation
import Corvane.Ui

// One of the More sheet's six screen buttons: a 46-pixel square with the glyph, the label below.
Item {
    id: btn
    property var glyph
    property string label: ""
    property color accent: ScreenTheme.accentText
    property color textColor: ScreenTheme.colors.text
    signal clicked()
    Layout.fillWidth: true
    implicitHeight: 72
    Rectangle {
        id: square
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        width: 46; height: 46; radius: 14
        color: Qt.alpha(btn.accent, 0.12)
        GlyphIcon { anchors.centerIn: parent; glyph: btn.glyph; size: 22; color: btn.accent }
    }
    Text {
        textFormat: Text.PlainText
        anchors.top: square.bottom
        anchors.topMargin: 4
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: btn.label
        font.pixelSize: 10
        color: btn.textColor
    }
    KeyStop { name: btn.label; onActivated: btn.clicked() }
    TapHandler { onTapped: btn.clicked() }
}
