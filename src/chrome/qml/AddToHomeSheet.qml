pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// Pins a page to the start page's shortcuts: a preview of the tile, the name and the address.
ResponsiveBottomSheet {
    id: sheet
    objectName: "addToHomeSheet"
    property bool dark: true
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property alias dialogState: dialogState
    readonly property color textColour: sheet.theme.text
    signal outcome(int kind, string text)

    function show(url) {
        dialogState.initialUrl = ""
        dialogState.initialUrl = url
        nameField.text = dialogState.name
        urlField.text = dialogState.url
        sheet.open()
    }

    backgroundColor: sheet.theme.card

    AddToHomeDialogState {
        id: dialogState
        onFinished: function(kind, text) {
            sheet.close()
            sheet.outcome(kind, text)
        }
    }

    ColumnLayout {
        width: sheet.width
        spacing: 12
        Item { Layout.preferredHeight: 4 }
        Rectangle { Layout.alignment: Qt.AlignHCenter; width: 38; height: 4; radius: 2; color: sheet.theme.handle }
        RowLayout {
            Layout.leftMargin: 20
            Layout.rightMargin: 12
            Label {
                Layout.fillWidth: true
                text: Catalog.text("browser_ui", "add_to_home_screen")
                font.pixelSize: 18
                font.bold: true
                color: sheet.textColour
            }
            RoundButton {
                objectName: "addToHomeClose"
                flat: true
                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 18; color: sheet.textColour }
                onClicked: sheet.close()
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Label { Layout.alignment: Qt.AlignHCenter; text: Catalog.text("browser_ui", "preview_label"); font.pixelSize: 12; color: sheet.theme.textSecondary }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 62
                height: 62
                radius: 16
                color: sheet.theme.chip
                FaviconImage {
                    id: favicon
                    objectName: "addToHomeFavicon"
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    url: dialogState.faviconUrl
                    visible: favicon.ready
                }
                GlyphIcon {
                    anchors.centerIn: parent
                    visible: !favicon.ready
                    glyph: PlatformGlyphs.globe
                    size: 26
                    color: sheet.theme.textSecondary
                }
            }
            Label {
                objectName: "addToHomePreviewLabel"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 76
                text: dialogState.previewLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: sheet.textColour
            }
        }
        ThemeTextField {
            id: nameField
            objectName: "addToHomeName"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            placeholderText: Catalog.text("browser_ui", "name_label")
            inputMethodHints: Qt.ImhNoAutoUppercase
            onTextEdited: dialogState.name = nameField.text
        }
        ThemeTextField {
            id: urlField
            objectName: "addToHomeUrl"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            placeholderText: Catalog.text("browser_ui", "url_label")
            inputMethodHints: Qt.ImhUrlCharactersOnly
            onTextEdited: dialogState.url = urlField.text
        }
        Label {
            textFormat: Text.PlainText
            objectName: "addToHomeError"
            Layout.leftMargin: 20
            visible: dialogState.errorText !== ""
            text: dialogState.errorText
            color: ThemeColorService.accent
        }
        AccentButton {
            objectName: "addToHomeAdd"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            text: Catalog.text("browser_ui", "add_to_home_screen")
            onClicked: dialogState.submit()
        }
    }
}
