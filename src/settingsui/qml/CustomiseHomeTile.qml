pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The hub's home entry: a swatch of the home background in force (indigo while none is chosen)
// and its name.
ItemDelegate {
    id: tile
    // A stop of the keyboard's Tab order (a delegate is none by default).
    focusPolicy: Qt.StrongFocus
    property bool dark: false
    property color cardColor: ScreenTheme.colors.card
    // The home background's swatch colour, picture and name; the defaults while none applies.
    property color swatchColor: ThemeColorService.accent
    property url swatchPicture
    property string backgroundName: Catalog.text("themes", "bg_default")
    readonly property color quiet: SettingsKit.secondaryText(tile.dark, SettingsKit.revision)

    Layout.fillWidth: true
    horizontalPadding: 14
    verticalPadding: 12
    Accessible.name: Catalog.text("themes", "customise_home")
    background: Rectangle {
        radius: 14
        color: tile.cardColor
        border.width: 0.5
        border.color: ThemeColorService.colorsFor(tile.dark).cardStroke
    }
    contentItem: RowLayout {
        spacing: 14
        Rectangle {
            objectName: "homeSwatch"
            implicitWidth: 36
            implicitHeight: 36
            radius: 10
            color: tile.swatchColor
            clip: true
            Image {
                anchors.fill: parent
                visible: status === Image.Ready
                source: tile.swatchPicture
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            // Over the swatch's own picture or colour, in the colour that reads on it.
            SettingsIcon {
                objectName: "homeSwatchIcon"
                anchors.centerIn: parent
                name: "palette_outlined"
                size: 18
                color: ThemeColorService.textOverPicture(tile.swatchPicture, [tile.swatchColor], 0)
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: Catalog.text("themes", "customise_home")
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.Medium
                color: SettingsKit.primaryText(tile.dark)
            }
            Label {
                objectName: "homeSubtitle"
                Layout.fillWidth: true
                text: tile.backgroundName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: tile.quiet
            }
        }
        SettingsIcon { name: "chevron_right_rounded"; size: 16; color: tile.quiet }
    }
}
