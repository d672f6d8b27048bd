pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Desktop
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui

// The language picker of page translation: recent languages, a search, the language list; a
// choice translates the page at once, and the sheet closes when it is done.
ResponsiveBottomSheet {
    id: sheet
    objectName: "translateSheet"

    property alias controller: translate.controller
    readonly property alias state: translate
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    function b(key) { return Catalog.text("browser_extra", key) }

    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    maxWidth: 620
    constraintMaxHeight: sheet.windowHeight * 0.78
    onClosed: translate.shown = false

    TranslateSheetState {
        id: translate
        onCloseRequested: sheet.finish(null)
        onMessageRequested: function(text, durationMs) {
            MessageBars.dismiss()
            MessageBars.show(text, durationMs)
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 10

        Rectangle {
            width: 36
            height: 4
            radius: 2
            color: ThemeColorService.colorsFor(sheet.dark).textSecondary
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
        }
        RowLayout {
            spacing: 12
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Rectangle {
                width: 38
                height: 38
                radius: 10
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: ThemeColorService.accentFill }
                    GradientStop { position: 1; color: ThemeColorService.accentDark }
                }
                GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.translate; size: 22; color: ThemeColorService.onAccent }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label { text: sheet.b("translate_sheet_title"); font.pixelSize: 18; font.weight: Font.Black }
                Label {
                    text: sheet.b("translate_sheet_pick_lang")
                    font.pixelSize: 12
                    opacity: 0.7
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        ProgressBar {
            objectName: "translateProgress"
            visible: translate.running
            indeterminate: true
            implicitHeight: 3
            Layout.fillWidth: true
        }
        IconTextField {
            objectName: "translateSearch"
            enabled: !translate.running
            placeholderText: sheet.b("translate_sheet_search_hint")
            startPadding: 36
            onTextChanged: translate.query = text
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            GlyphIcon {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                glyph: PlatformGlyphs.search
                size: 20
                opacity: 0.6
            }
        }
        Label {
            visible: recentRow.visible
            text: sheet.b("translate_sheet_recent")
            font.pixelSize: 11
            font.weight: Font.Black
            font.letterSpacing: 0.6
            Layout.leftMargin: 18
        }
        Flow {
            id: recentRow
            visible: translate.query === "" && translate.recentLanguages.length > 0
            spacing: 8
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Repeater {
                model: translate.recentLanguages
                delegate: Button {
                    required property var modelData
                    objectName: "recent_" + modelData.code
                    text: modelData.label
                    flat: true
                    enabled: !translate.running
                    onClicked: translate.saveTargetAndRun(modelData.code)
                }
            }
        }
        ListView {
            objectName: "languageList"
            clip: true
            model: translate.languages
            implicitHeight: sheet.windowHeight * 0.42
            Layout.fillWidth: true
            delegate: ItemDelegate {
                id: row
                required property var modelData
                readonly property bool current: modelData.code === translate.target
                objectName: "language_" + modelData.code
                width: ListView.view.width
                enabled: !translate.running
                onClicked: translate.saveTargetAndRun(modelData.code)
                contentItem: RowLayout {
                    Label {
                        textFormat: Text.PlainText
                        text: row.modelData.label
                        font.weight: row.current ? Font.Bold : Font.Normal
                        Layout.fillWidth: true
                    }
                    GlyphIcon {
                        visible: row.current
                        glyph: PlatformGlyphs.check
                        color: ScreenTheme.accentText
                        size: 20
                    }
                    Label {
                        textFormat: Text.PlainText
                        visible: !row.current
                        text: row.modelData.code
                        font.family: "monospace"
                        font.pixelSize: 11
                        opacity: 0.6
                    }
                }
            }
        }
        Item { implicitHeight: 12 }
    }
}
