pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Settings
import Corvane.Ui

// One choice of a list: a logo (a picture or an icon), a title, an optional subtitle and, when
// chosen, a check mark and an accent border.
ItemDelegate {
    id: card
    // A stop of the keyboard's Tab order (a delegate is none by default).
    focusPolicy: Qt.StrongFocus
    property bool dark: false
    property bool selected: false
    property color cardColor: ScreenTheme.colors.card
    property color titleColor: ScreenTheme.colors.text
    property color subtitleColor: ScreenTheme.colors.textSecondary
    property url logo
    property string iconName
    property color iconColor: ThemeColorService.accent
    property string title
    property string subtitle
    readonly property color accent: ThemeColorService.accent

    Layout.fillWidth: true
    Layout.bottomMargin: 8
    padding: 12
    Accessible.name: card.title
    Accessible.checked: card.selected
    background: Rectangle {
        radius: 12
        color: card.cardColor
        border.width: card.selected ? 2 : 1
        border.color: card.selected ? card.accent : ThemeColorService.colorsFor(card.dark).cardStroke
    }
    contentItem: RowLayout {
        spacing: 12
        Item {
            implicitWidth: 26
            implicitHeight: 26
            Image {
                id: logoImage
                anchors.fill: parent
                visible: card.iconName.length === 0 && status === Image.Ready
                source: card.logo
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(52, 52)
                asynchronous: true
            }
            SettingsIcon {
                anchors.centerIn: parent
                visible: card.iconName.length > 0 || logoImage.status === Image.Error
                name: card.iconName.length > 0 ? card.iconName : "search_rounded"
                size: 24
                color: card.iconName.length > 0 ? card.iconColor : card.subtitleColor
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { Layout.fillWidth: true; text: card.title; textFormat: Text.PlainText; horizontalAlignment: Text.AlignLeft; elide: Text.ElideRight; font.pixelSize: 15; font.weight: Font.Medium; color: card.titleColor }
            Label { Layout.fillWidth: true; visible: card.subtitle.length > 0; text: card.subtitle; textFormat: Text.PlainText; horizontalAlignment: Text.AlignLeft; wrapMode: Text.Wrap; font.pixelSize: 12; color: card.subtitleColor }
        }
        SettingsIcon { objectName: "radioCheck"; visible: card.selected; name: "check_circle_rounded"; size: 20; color: card.accent }
    }
}
