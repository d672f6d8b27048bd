pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Desktop
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui

// Search or paste: the launcher's quick search. Opens a search or a link in the browser (or, in
// play mode, a media link in the player) and pins links as start-page shortcuts.
Page {
    id: page
    objectName: "widgetSearchEntryScreen"

    property alias mode: entry.mode
    readonly property alias state: entry
    function b(key) { return Catalog.text("browser_extra", key) }

    WidgetSearchEntryScreenState {
        id: entry
        onTextReplaced: field.cursorPosition = field.text.length
        onMessageRequested: (key) => MessageBars.show(page.b(key))
    }

    // The field takes the focus after the first frame, and again after the next one when something
    // else took it meanwhile.
    Component.onCompleted: Qt.callLater(() => {
        field.forceActiveFocus()
        Qt.callLater(() => { if (!field.activeFocus) field.forceActiveFocus() })
    })

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: page.Material.foreground }
                onClicked: page.StackView.view ? page.StackView.view.pop() : undefined
            }
            Label {
                text: page.b(entry.playMode ? "widget_play_url_title" : "widget_search_or_paste_title")
                font.bold: true
                font.pixelSize: 18
                Layout.fillWidth: true
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            Label {
                text: page.b(entry.playMode ? "widget_helper_play" : "widget_helper_search")
                wrapMode: Text.Wrap
                opacity: 0.8
                Layout.fillWidth: true
            }

            ThemeTextField {
                id: field
                objectName: "entryField"
                Layout.fillWidth: true
                text: entry.text
                onTextEdited: entry.text = text
                placeholderText: entry.playMode ? "https://media.example.com/video.mp4" : page.b("widget_hint_search_paste")
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                leftPadding: 44
                rightPadding: 48
                onAccepted: entry.submit()
                GlyphIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: entry.playMode ? PlatformGlyphs.playCircle : PlatformGlyphs.search
                    color: field.color
                }
                ToolButton {
                    objectName: "pasteButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("content_paste"); color: field.color }
                    onClicked: entry.paste()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                AccentButton {
                    id: openButton
                    objectName: "openButton"
                    Layout.fillWidth: true
                    icon.width: 0
                    contentItem: RowLayout {
                        spacing: 8
                        Item { Layout.fillWidth: true }
                        GlyphIcon { glyph: entry.playMode ? PlatformGlyphs.play : PlatformGlyphs.openInNew; color: openButton.ink }
                        Label { text: page.b(entry.playMode ? "widget_open_player" : "widget_open_browser"); color: openButton.ink; font.bold: true }
                        Item { Layout.fillWidth: true }
                    }
                    onClicked: entry.submit()
                }
                Button {
                    objectName: "pinButton"
                    visible: !entry.playMode
                    enabled: !entry.saving
                    flat: true
                    contentItem: RowLayout {
                        spacing: 6
                        GlyphIcon { glyph: PlatformGlyphs.stock("add_link"); color: page.Material.foreground }
                        Label { text: page.b("widget_pin_button") }
                    }
                    background: Rectangle { radius: 18; color: "transparent"; border.width: 1; border.color: page.Material.dividerColor }
                    onClicked: entry.saveCurrentAsShortcut()
                }
            }

            Label {
                text: page.b("widget_pinned_shortcuts")
                font.bold: true
                Layout.topMargin: 8
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: entry.shortcuts
                    delegate: Button {
                        id: chip
                        required property var modelData
                        required property int index
                        objectName: "shortcutChip_" + chip.index
                        text: chip.modelData.label
                        flat: true
                        background: Rectangle { radius: 16; color: "transparent"; border.width: 1; border.color: page.Material.dividerColor }
                        onClicked: entry.openShortcut(chip.modelData.url)
                    }
                }
            }
        }
    }
}
