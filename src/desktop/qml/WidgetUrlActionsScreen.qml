pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Desktop
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui

// Open, play or download a link: the launcher's link actions without a link of their own. Pins
// links in browser mode and lists the recent links.
Page {
    id: page
    objectName: "widgetUrlActionsScreen"

    property alias mode: actions.mode
    readonly property alias state: actions
    readonly property color accent: actions.accent.valid ? actions.accent : ThemeColorService.accent
    function b(key) { return Catalog.text("browser_extra", key) }
    function q(key) { return Catalog.text("quick_download", key) }

    WidgetUrlActionsScreenState {
        id: actions
        onTextReplaced: field.cursorPosition = field.text.length
        onMessageRequested: (key) => MessageBars.show(page.b(key))
    }

    Component.onCompleted: Qt.callLater(() => field.forceActiveFocus())

    header: ToolBar {
        background: Item {}
        ToolButton {
            objectName: "backButton"
            contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: page.Material.foreground }
            onClicked: page.StackView.view ? page.StackView.view.pop() : undefined
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        onMovementStarted: Qt.inputMethod.hide()

        ColumnLayout {
            id: column
            width: Math.min(620, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 8
            spacing: 16

            // The mode's tile, title and helper text.
            ColumnLayout {
                objectName: "hero"
                Layout.fillWidth: true
                Layout.preferredWidth: column.width
                spacing: 10
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 72
                    height: 72
                    radius: 20
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.lighter(page.accent, 1.25) }
                        GradientStop { position: 1; color: page.accent }
                    }
                    GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock(actions.icon); size: 36; color: ThemeColorService.onAccent }
                }
                Label {
                    objectName: "title"
                    Layout.alignment: Qt.AlignHCenter
                    text: page.b(actions.titleKey)
                    font.pixelSize: 26
                    font.bold: true
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    Layout.maximumWidth: 430
                    text: page.b(actions.helperKey)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    opacity: 0.8
                }
            }

            Pane {
                Layout.fillWidth: true
                padding: 12
                background: Rectangle { radius: 16; color: page.Material.dialogColor; border.width: 1; border.color: page.Material.dividerColor }
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 10
                    ThemeTextField {
                        id: field
                        objectName: "linkField"
                        Layout.fillWidth: true
                        text: actions.text
                        onTextChanged: actions.text = text
                        placeholderText: actions.hintKey !== "" ? page.b(actions.hintKey) : actions.hintText
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        leftPadding: 40
                        rightPadding: 48
                        onAccepted: actions.submit()
                        GlyphIcon {
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: PlatformGlyphs.link
                            color: page.accent
                        }
                        ToolButton {
                            objectName: "pasteButton"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("content_paste"); color: field.color }
                            ToolTip.visible: hovered
                            ToolTip.text: page.q("button_paste_tooltip")
                            onClicked: actions.paste()
                        }
                    }
                    // The platforms the quick downloader knows best.
                    RowLayout {
                        objectName: "platformStrip"
                        visible: actions.downloadMode
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            text: page.q("quick_download_description")
                            elide: Text.ElideRight
                            opacity: 0.75
                            Layout.fillWidth: true
                        }
                        Repeater {
                            model: ["\uf167", "\uf16d", "\ue07b", "\uf09a", "\ue61b"]
                            delegate: Text {
                                required property string modelData
                                text: modelData
                                font.family: PlatformGlyphs.brandsFont()
                                font.pixelSize: 16
                                color: page.Material.foreground
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                AccentButton {
                    id: primary
                    objectName: "primaryAction"
                    Layout.fillWidth: true
                    enabled: actions.canSubmit
                    opacity: enabled ? 1 : 0.45
                    Behavior on opacity { NumberAnimation { duration: 160 } }
                    // The action's own accent, lettered in the ink that reads on it.
                    fill: page.accent
                    contentItem: RowLayout {
                        spacing: 8
                        Item { Layout.fillWidth: true }
                        GlyphIcon { glyph: PlatformGlyphs.stock(actions.icon); color: primary.ink }
                        Label { text: page.b(actions.actionKey); color: primary.ink; font.bold: true }
                        Item { Layout.fillWidth: true }
                    }
                    onClicked: actions.submit()
                }
                Button {
                    objectName: "pinButton"
                    visible: actions.browserMode
                    enabled: !actions.saving
                    flat: true
                    contentItem: RowLayout {
                        spacing: 6
                        GlyphIcon { glyph: PlatformGlyphs.stock("add_link"); color: page.Material.foreground }
                        Label { text: page.b("widget_pin_button") }
                    }
                    background: Rectangle { radius: 14; color: "transparent"; border.width: 1; border.color: page.Material.dividerColor }
                    onClicked: actions.saveCurrentAsShortcut()
                }
            }

            Label {
                text: page.b("widget_recent_links")
                font.bold: true
                Layout.topMargin: 8
            }

            Pane {
                objectName: "emptyRecents"
                visible: actions.recents.length === 0
                Layout.fillWidth: true
                padding: 16
                background: Rectangle { radius: 14; color: page.Material.listHighlightColor }
                RowLayout {
                    anchors.fill: parent
                    spacing: 12
                    GlyphIcon { glyph: PlatformGlyphs.history; size: 22; color: page.Material.foreground }
                    Label { text: page.b("widget_recent_empty"); wrapMode: Text.Wrap; Layout.fillWidth: true }
                }
            }

            Repeater {
                model: actions.recents
                delegate: ItemDelegate {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "recentLink_" + tile.index
                    Layout.fillWidth: true
                    onClicked: actions.openRecent(tile.modelData.url)
                    contentItem: RowLayout {
                        spacing: 12
                        Rectangle {
                            width: 36
                            height: 36
                            radius: 10
                            color: ThemeColorService.faded(page.accent, 0.15)
                            GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.link; color: page.accent }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "recentLabel"
                                text: tile.modelData.label
                                font.bold: true
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                            }
                            Label {
                                text: tile.modelData.url
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                opacity: 0.7
                                Layout.fillWidth: true
                            }
                        }
                        GlyphIcon { glyph: PlatformGlyphs.forward; color: page.Material.foreground }
                    }
                }
            }
        }
    }
}
