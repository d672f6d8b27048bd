pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The assistant card: the assistant's switch, what it does, and the links to its diagnostics and
// tool servers.
Rectangle {
    id: card
    property bool dark: false
    property color cardColor: ScreenTheme.colors.card
    readonly property color accent: ThemeColorService.accent
    // The links' colour: the accent moved until it reads on the card.
    readonly property color linkColour: ThemeColorService.readableOn(card.accent, card.cardColor)
    readonly property color quiet: SettingsKit.secondaryText(card.dark, SettingsKit.revision)
    function s(key) { return Catalog.text("settings", key) }

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: card.cardColor
    border.width: 0.5
    border.color: ThemeColorService.colorsFor(card.dark).cardStroke

    AssistantSettingsState { id: assistant }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 4
        RowLayout {
            spacing: 12
            OsselLogo {
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                size: 36
                animate: false
                glow: true
            }
            Label { Layout.fillWidth: true; text: card.s("ossel_settings_title"); textFormat: Text.PlainText; font.pixelSize: 15; font.weight: Font.Medium; color: SettingsKit.primaryText(card.dark) }
            Switch {
                id: toggle
                objectName: "assistantSwitch"
                checked: assistant.enabled
                Material.accent: card.accent
                onToggled: {
                    const value = toggle.checked
                    toggle.checked = Qt.binding(() => assistant.enabled)
                    assistant.setEnabled(value)
                }
            }
        }
        Label {
            Layout.leftMargin: 48
            Layout.fillWidth: true
            text: card.s("ossel_settings_desc")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: card.quiet
        }
        Flow {
            Layout.leftMargin: 48
            Layout.topMargin: 8
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [["health_and_safety_rounded", card.s("ossel_diag_open"), "AssistantDiagnostics"],
                        ["extension_rounded", Catalog.text("mcp", "mcp_section_title"), "McpServers"]]
                delegate: ItemDelegate {
                    id: link
                    focusPolicy: Qt.StrongFocus
                    required property var modelData
                    padding: 4
                    background: Rectangle { radius: 8; color: link.down ? SettingsKit.alpha(card.accent, 0.12) : "transparent" }
                    onClicked: SettingsKit.openScreen(link.modelData[2])
                    contentItem: Row {
                        spacing: 4
                        SettingsIcon { name: link.modelData[0]; size: 14; color: card.linkColour }
                        Label { text: link.modelData[1]; textFormat: Text.PlainText; font.pixelSize: 12; font.weight: Font.Bold; color: card.linkColour }
                    }
                }
            }
        }
    }
}
