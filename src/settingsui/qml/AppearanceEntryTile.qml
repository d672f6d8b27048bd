pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The hub's appearance entry: an "Aa" box in the palette's own accent, the theme mode and the
// palette's name.
ItemDelegate {
    id: tile
    // A stop of the keyboard's Tab order (a delegate is none by default).
    focusPolicy: Qt.StrongFocus
    property bool dark: false
    property color cardColor: ScreenTheme.colors.card
    property string modeName
    property string paletteName
    property color paletteAccent: ThemeColorService.accent
    readonly property color quiet: SettingsKit.secondaryText(tile.dark, SettingsKit.revision)

    Layout.fillWidth: true
    horizontalPadding: 14
    verticalPadding: 12
    Accessible.name: Catalog.text("settings", "appearance")
    background: Rectangle {
        radius: 14
        color: tile.cardColor
        border.width: 0.5
        border.color: ThemeColorService.colorsFor(tile.dark).cardStroke
    }
    contentItem: RowLayout {
        spacing: 14
        Rectangle {
            id: sample
            implicitWidth: 38
            implicitHeight: 30
            radius: 8
            color: SettingsKit.alpha(tile.paletteAccent, tile.dark ? 0.2 : 0.14)
            Label {
                anchors.centerIn: parent
                text: "Aa"
                font.pixelSize: 14
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.2
                // The accent, as light or dark as it must be to read on its own tint.
                color: ThemeColorService.readableOn(tile.paletteAccent, Qt.tint(tile.cardColor, sample.color))
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: Catalog.text("settings", "appearance")
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.Medium
                color: SettingsKit.primaryText(tile.dark)
            }
            Label {
                objectName: "appearanceSubtitle"
                Layout.fillWidth: true
                text: tile.modeName + " \u00B7 " + tile.paletteName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: tile.quiet
            }
        }
        SettingsIcon { name: "chevron_right_rounded"; size: 16; color: tile.quiet }
    }
}
