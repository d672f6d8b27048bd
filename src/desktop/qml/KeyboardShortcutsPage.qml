pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Desktop
import Corvane.Ui

// The editor of the user's key bindings: every action by category with its binding, a recorder
// for a new one, reset one or all.
Page {
    id: page
    objectName: "keyboardShortcutsPage"

    readonly property alias state: editor
    // The program's theme: the page's ground, its chips and rules follow a theme switch.
    readonly property var appTheme: ScreenTheme.colors
    readonly property color ground: page.appTheme.scaffold
    signal closeRequested()
    onCloseRequested: if (page.StackView.view && page.StackView.view.currentItem === page) page.StackView.view.pop()

    // Opens the recorder for one action.
    function edit(id) {
        recorderDialog.actionId = id
        recorderDialog.open()
    }

    KeyboardShortcutsPageState { id: editor }

    header: ToolBar {
        Material.foreground: page.appTheme.onTopBar
        background: Rectangle { color: page.appTheme.topBar }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "shortcutsBack"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: ScreenTheme.colors.onTopBar }
                onClicked: page.closeRequested()
            }
            Label { objectName: "pageTitle"; text: Catalog.text("desktop_menu", "keyboard_shortcuts"); textFormat: Text.PlainText; font.bold: true; Layout.fillWidth: true }
            ToolButton {
                objectName: "resetAllButton"
                text: Catalog.text("browser_extra", "kbd_reset_all")
                onClicked: confirmReset.open()
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 32, 880)
            x: (parent.width - width) / 2
            y: 16
            spacing: 8

            Label {
                objectName: "shortcutsHint"
                text: Catalog.text("browser_extra", "kbd_hint")
                wrapMode: Text.Wrap
                opacity: 0.7
                Layout.fillWidth: true
            }

            Repeater {
                model: editor.sections
                delegate: ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 4

                    Label {
                        textFormat: Text.PlainText
                        text: section.modelData.category.toUpperCase()
                        font.bold: true
                        font.pixelSize: 12
                        font.letterSpacing: 1
                        color: ThemeColorService.readableOn(ThemeColorService.accent, page.ground)
                        Layout.topMargin: 12
                    }

                    Frame {
                        Layout.fillWidth: true
                        padding: 0
                        ColumnLayout {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            spacing: 0
                            Repeater {
                                model: section.modelData.rows
                                delegate: ItemDelegate {
                                    id: row
                                    required property var modelData
                                    required property int index
                                    objectName: "shortcutRow_" + modelData.id
                                    Layout.fillWidth: true
                                    onClicked: page.edit(row.modelData.id)
                                    contentItem: RowLayout {
                                        Label {
                                            text: row.modelData.label
                                            textFormat: Text.PlainText
                                            Layout.fillWidth: true
                                        }
                                        Label {
                                            visible: !row.modelData.bound
                                            text: Catalog.text("browser_extra", "kbd_disabled")
                                            opacity: 0.6
                                        }
                                        Rectangle {
                                            visible: row.modelData.bound
                                            radius: 8
                                            color: page.appTheme.chip
                                            implicitWidth: chip.implicitWidth + 16
                                            implicitHeight: chip.implicitHeight + 8
                                            Label {
                                                id: chip
                                                objectName: "bindingChip"
                                                anchors.centerIn: parent
                                                text: row.modelData.display
                                                textFormat: Text.PlainText
                                                font.bold: true
                                                color: page.appTheme.chipLabel
                                            }
                                        }
                                        ToolButton {
                                            text: "\u22EE"
                                            ToolTip.visible: hovered
                                            ToolTip.text: Catalog.text("browser_extra", "kbd_options")
                                            onClicked: options.open()
                                            FittedMenu {
                                                id: options
                                                MenuItem { text: Catalog.text("browser_extra", "kbd_change"); onTriggered: page.edit(row.modelData.id) }
                                                MenuItem { text: Catalog.text("browser_extra", "kbd_reset_one"); onTriggered: editor.resetAction(row.modelData.id) }
                                            }
                                        }
                                    }
                                    Rectangle {
                                        visible: row.index < section.modelData.rows.length - 1
                                        anchors.bottom: parent.bottom
                                        width: parent.width
                                        height: 1
                                        color: page.appTheme.divider
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ShortcutRecorderDialog {
        id: recorderDialog
        parent: Overlay.overlay
    }

    Dialog {
        id: confirmReset
        objectName: "confirmResetDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: Catalog.text("browser_extra", "kbd_reset_title")
        Label { text: Catalog.text("browser_extra", "kbd_reset_body"); textFormat: Text.PlainText }
        footer: DialogButtonBox {
            DialogButton { objectName: "resetCancel"; text: Catalog.text("browser_extra", "common_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            AccentButton { objectName: "resetConfirm"; text: Catalog.text("browser_extra", "kbd_reset_all"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: editor.resetAll()
    }
}
