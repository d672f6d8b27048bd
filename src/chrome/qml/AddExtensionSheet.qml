pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// Installs a user script or an extension from an address or a file, or leads to one of the script
// and extension sites (which closes the sheet and the page with the site's address).
ResponsiveBottomSheet {
    id: sheet
    objectName: "addExtensionSheet"
    required property ExtensionsPageState pageState
    property bool dark: true
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property color textColour: sheet.theme.text
    readonly property color subtle: sheet.theme.textSecondary
    signal siteChosen(string url)

    backgroundColor: sheet.theme.card

    Connections {
        target: sheet.pageState
        function onInstalled() { sheet.close() }
    }

    ColumnLayout {
        width: sheet.width
        spacing: 10
        Item { Layout.preferredHeight: 4 }
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 38; height: 4; radius: 2; color: sheet.subtle }
        RowLayout {
            Layout.leftMargin: 20
            spacing: 10
            Rectangle {
                width: 32
                height: 32
                radius: 9
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: ThemeColorService.accent }
                    GradientStop { position: 1; color: ThemeColorService.accentDark }
                }
                GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("extension"); size: 18; color: ThemeColorService.textOn(ThemeColorService.accent) }
            }
            Label {
                text: Catalog.text("bookmark", "ext_add")
                font.pixelSize: 18
                font.bold: true
                color: sheet.textColour
            }
        }
        ThemeTextField {
            id: address
            objectName: "extensionAddress"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            placeholderText: Catalog.text("bookmark", "ext_paste_url")
            inputMethodHints: Qt.ImhUrlCharactersOnly
            onAccepted: sheet.pageState.installFromAddress(address.text)
        }
        AccentButton {
            objectName: "installFromAddress"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            enabled: !sheet.pageState.busy
            text: sheet.pageState.busy ? "…" : Catalog.text("bookmark", "ext_from_url")
            onClicked: sheet.pageState.installFromAddress(address.text)
        }
        Button {
            objectName: "installFromFile"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            enabled: !sheet.pageState.busy
            text: Catalog.text("bookmark", "ext_from_file")
            onClicked: sheet.pageState.installFromFile()
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Rectangle { Layout.fillWidth: true; height: 1; color: sheet.theme.divider }
            Label { text: Catalog.text("browser_extra", "ext_or_browse"); font.pixelSize: 11; font.bold: true; color: sheet.subtle }
            Rectangle { Layout.fillWidth: true; height: 1; color: sheet.theme.divider }
        }
        Repeater {
            model: sheet.pageState.storeSites
            delegate: ItemDelegate {
                id: row
                required property var modelData
                objectName: "storeSite"
                Layout.fillWidth: true
                leftPadding: 20
                rightPadding: 20
                onClicked: {
                    sheet.close()
                    sheet.siteChosen(row.modelData.url)
                }
                contentItem: RowLayout {
                    spacing: 12
                    Item {
                        implicitWidth: 28
                        implicitHeight: 28
                        StoreLogoChip {
                            anchors.centerIn: parent
                            visible: row.modelData.logo.startsWith("chip:")
                            kind: row.modelData.logo === "chip:greasyfork" ? StoreLogoChip.GreasyFork
                                : row.modelData.logo === "chip:tampermonkey" ? StoreLogoChip.Tampermonkey
                                : row.modelData.logo === "chip:firefox" ? StoreLogoChip.FirefoxAddons
                                : StoreLogoChip.WebStore
                        }
                        GlyphIcon {
                            anchors.centerIn: parent
                            visible: !row.modelData.logo.startsWith("chip:")
                            glyph: PlatformGlyphs.stock(row.modelData.logo)
                            size: 20
                            color: row.modelData.colour
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Label { Layout.fillWidth: true; text: row.modelData.title; font.bold: true; elide: Text.ElideRight; color: sheet.textColour; textFormat: Text.PlainText }
                        Label { Layout.fillWidth: true; text: row.modelData.subtitle; font.pixelSize: 12; elide: Text.ElideRight; color: sheet.subtle; textFormat: Text.PlainText }
                    }
                    GlyphIcon { glyph: PlatformGlyphs.chevronRight; size: 20; color: sheet.subtle }
                }
            }
        }
        Item { Layout.preferredHeight: 16 }
    }
}
