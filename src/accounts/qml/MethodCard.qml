pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Navigation
import Corvane.Ui

// A sign-in method: icon box (or a spinner while busy), title with its badge, subtitle and a
// chevron. Highlighted while hovered; shrinks a little while pressed; busy withdraws the tap.
AbstractButton {
    id: card

    property bool dark: false
    property bool busy: false
    property color cardColor: ThemeColorService.colorsFor(card.dark).card
    property color accent: ScreenTheme.colors.accountAccent
    property color badgeColor: card.accent
    property var glyph
    property real iconSize: 24
    property string title
    property string subtitle
    property string badge
    readonly property bool highlighted: card.hovered && !card.busy

    enabled: !card.busy
    hoverEnabled: true
    padding: 14
    Layout.fillWidth: true
    implicitHeight: Math.max(84, content.implicitHeight + 28)
    Accessible.role: Accessible.Button
    Accessible.name: card.title
    scale: card.pressed ? 0.985 : 1
    Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutCubic } }

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: 18
        border.width: card.highlighted ? 1.5 : 1
        border.color: card.highlighted ? ThemeColorService.faded(card.accent, card.dark ? 0.6 : 0.5)
                                       : ThemeColorService.colorsFor(card.dark).cardStroke
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: card.highlighted ? ThemeColorService.faded(card.accent, card.dark ? 0.16 : 0.09)
                                        : card.cardColor
                Behavior on color { ColorAnimation { duration: 170; easing.type: Easing.OutCubic } }
            }
            GradientStop { position: 1; color: card.cardColor }
        }
    }

    contentItem: RowLayout {
        id: content
        spacing: 14
        Rectangle {
            implicitWidth: 46
            implicitHeight: 46
            radius: 14
            color: ThemeColorService.faded(card.accent, card.dark ? 0.16 : 0.12)
            BusyIndicator {
                objectName: "methodSpinner"
                anchors.centerIn: parent
                width: 28
                height: 28
                running: card.busy
                visible: card.busy
            }
            GlyphIcon {
                anchors.centerIn: parent
                visible: !card.busy
                glyph: card.glyph
                size: card.iconSize
                color: card.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: card.title
                    font.pixelSize: 16
                    font.bold: true
                    color: ThemeColorService.colorsFor(card.dark).text
                    textFormat: Text.PlainText
                }
                Rectangle {
                    visible: card.badge !== ""
                    implicitWidth: badgeText.implicitWidth + 14
                    implicitHeight: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: ThemeColorService.faded(card.badgeColor, 0.14)
                    Label {
                        id: badgeText
                        anchors.centerIn: parent
                        text: card.badge
                        // The badge's colour where it reads on its own tint over the card.
                        color: ThemeColorService.readableOn(card.badgeColor, Qt.tint(card.cardColor, ThemeColorService.faded(card.badgeColor, 0.14)))
                        font.pixelSize: 11
                        font.bold: true
                        textFormat: Text.PlainText
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                text: card.subtitle
                color: ScreenTheme.colors.textSecondary
                font.pixelSize: 13
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
        }
        GlyphIcon {
            glyph: PlatformGlyphs.chevronRight
            size: 22
            color: card.highlighted ? card.accent : ScreenTheme.colors.textSecondary
            transform: Translate { x: card.highlighted ? 3 : 0; Behavior on x { NumberAnimation { duration: 170 } } }
        }
    }
}
