pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The product card at the top of the hub: the logo with a glow, the word mark and the version.
Item {
    id: card
    property bool dark: false
    readonly property color accent: ThemeColorService.accent

    Layout.fillWidth: true
    implicitHeight: 92

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 4
        radius: 18
        color: ThemeColorService.faded(ScreenTheme.colors.shadow, card.dark ? 0.2 : 0.06)
    }
    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 2
        radius: 18
        color: ThemeColorService.colorsFor(card.dark).card

        RowLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 14
            Item {
                objectName: "appCardLogo"
                implicitWidth: 60
                implicitHeight: 60
                Rectangle {
                    anchors.centerIn: parent
                    width: 64
                    height: 64
                    radius: 32
                    color: SettingsKit.alpha(card.accent, 0.35)
                    opacity: 0.6
                }
                Image {
                    anchors.fill: parent
                    source: ScreenTheme.logoFor(card.dark)
                    fillMode: Image.PreserveAspectCrop
                    sourceSize: Qt.size(120, 120)
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Label {
                    objectName: "productName"
                    Layout.alignment: Qt.AlignLeft
                    text: SettingsKit.productName
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                    color: ThemeColorService.readableOn(card.accent, SettingsKit.cardFill(card.dark))
                }
                Label {
                    objectName: "versionPlatform"
                    // Lets the column take the card's free width, so the mark stays beside the logo.
                    Layout.fillWidth: true
                    text: Catalog.text("settings", "version_platform", {version: SettingsKit.version, platform: SettingsKit.platformName})
                    // Set, so that it is mirrored right to left and stays beside the logo: the
                    // version and the system's name are in Latin letters in every language.
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: OsselColors.textSecondary(card.dark)
                }
            }
        }
    }
}
