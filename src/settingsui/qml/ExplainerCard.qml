pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Ui

// An icon and a bold title over a body text, on a rounded card.
Rectangle {
    id: card
    property color background: ScreenTheme.colors.card
    property color textColor: ScreenTheme.colors.text
    property string iconName
    property color iconColor: ScreenTheme.colors.text
    property string title
    property string body

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: card.background

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12
        RowLayout {
            spacing: 12
            SettingsIcon { name: card.iconName; size: 22; color: card.iconColor }
            Label {
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: Font.Bold
                color: card.textColor
            }
        }
        Label {
            Layout.fillWidth: true
            text: card.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            lineHeight: 1.4
            color: card.textColor
        }
    }
}
