pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Assistant

// The assistant's tool servers: each with its switch, its last test and its actions; the editor
// sheet adds and edits them, removal asks first.
SubPage {
    id: page
    objectName: "mcpServersSettingsPage"
    title: page.t("mcp_page_title")

    readonly property alias pageState: pageState
    readonly property alias editor: editor
    readonly property alias confirm: confirm
    readonly property color accent: ThemeColorService.accent

    function t(key, params) { return Catalog.text("mcp", key, params || {}) }

    McpServersPageState {
        id: pageState
        onSaved: editor.close()
        onSaveRefused: function(error) {
            editor.urlError = error
            editor.saving = false
        }
    }
    Component.onCompleted: pageState.load()

    BusyIndicator {
        visible: !pageState.loaded
        Layout.alignment: Qt.AlignHCenter
    }

    SettingCard {
        visible: pageState.loaded
        fill: ThemeColorService.faded(page.accent, 0.1)
        Label {
            Layout.fillWidth: true
            Layout.margins: 14
            wrapMode: Text.Wrap
            color: page.textColor
            text: page.t("mcp_intro")
        }
    }

    SubLabel {
        objectName: "mcpToolsLabel"
        visible: pageState.loaded && pageState.servers.length > 0
        Layout.topMargin: 16
        color: page.captionColor
        text: page.t("mcp_tools_label")
    }

    SettingCard {
        visible: pageState.loaded
        fill: page.cardColor
        Layout.topMargin: 12
        Label {
            objectName: "mcpNoServers"
            visible: pageState.servers.length === 0
            Layout.fillWidth: true
            Layout.margins: 14
            wrapMode: Text.Wrap
            color: page.captionColor
            text: page.t("mcp_no_servers")
        }
        Repeater {
            model: pageState.servers
            delegate: ColumnLayout {
                id: row
                required property var modelData
                required property int index
                objectName: "mcpServerRow_" + row.modelData.id
                Layout.fillWidth: true
                Layout.margins: 12
                spacing: 4
                Rectangle {
                    visible: row.index > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: page.captionColor
                    opacity: 0.2
                }
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            color: page.textColor
                            text: row.modelData.name + (row.modelData.hasAuth ? " \uD83D\uDD12" : "")
                        }
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: page.captionColor
                            text: row.modelData.url
                        }
                    }
                    Switch {
                        objectName: "mcpEnabled"
                        checked: row.modelData.enabled
                        onToggled: pageState.setServerEnabled(row.modelData.id, checked)
                    }
                }
                Label {
                    objectName: "mcpStatus"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: row.modelData.statusKind === "reachable" ? ScreenTheme.colors.successText
                         : row.modelData.statusKind === "unreachable" ? ScreenTheme.colors.errorText
                         : row.modelData.statusKind === "testing" ? page.accent : page.captionColor
                    text: row.modelData.statusText
                }
                RowLayout {
                    Button {
                        objectName: "mcpTest"
                        flat: true
                        text: page.t("mcp_test_refresh")
                        onClicked: pageState.testServer(row.modelData.id)
                    }
                    Button {
                        objectName: "mcpEdit"
                        flat: true
                        text: page.t("mcp_edit_server")
                        onClicked: editor.openFor(row.modelData)
                    }
                    Item { Layout.fillWidth: true }
                    ToolButton {
                        objectName: "mcpDelete"
                        text: "\uD83D\uDDD1"
                        Material.foreground: ScreenTheme.colors.errorText
                        ToolTip.visible: hovered
                        ToolTip.text: page.t("mcp_delete")
                        onClicked: confirm.ask(row.modelData)
                    }
                }
            }
        }
    }

    SettingCard {
        visible: pageState.loaded
        fill: page.cardColor
        Layout.topMargin: 12
        ItemDelegate {
            focusPolicy: Qt.StrongFocus
            objectName: "mcpAddServer"
            Layout.fillWidth: true
            text: "+  " + page.t("mcp_add_server")
            onClicked: editor.openFor(null)
        }
    }

    Popup {
        id: editor
        objectName: "mcpEditor"
        property string existingId: ""
        property string urlError: ""
        property bool saving: false
        property bool existingHasAuth: false
        function openFor(server) {
            editor.existingId = server ? server.id : ""
            editor.existingHasAuth = server ? server.hasAuth : false
            nameField.text = server ? server.name : ""
            urlField.text = server ? server.url : ""
            tokenField.text = ""
            enabledSwitch.checked = server ? server.enabled : true
            editor.urlError = ""
            editor.saving = false
            editor.open()
        }
        parent: Overlay.overlay
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: parent ? parent.width : 0
        x: 0
        y: (parent ? parent.height : 0) - height
        padding: 16
        background: Rectangle { color: page.cardColor; radius: 18 }
        contentItem: ColumnLayout {
            spacing: 8
            Label {
                font.bold: true
                font.pixelSize: 17
                color: page.textColor
                text: page.t(editor.existingId !== "" ? "mcp_edit_server" : "mcp_add_server")
            }
            ThemeTextField {
                id: nameField
                objectName: "mcpFieldName"
                Layout.fillWidth: true
                placeholderText: page.t("mcp_field_name_hint")
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            }
            ThemeTextField {
                id: urlField
                objectName: "mcpFieldUrl"
                Layout.fillWidth: true
                placeholderText: page.t("mcp_field_url_hint")
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
            }
            Label {
                objectName: "mcpUrlError"
                visible: editor.urlError !== ""
                color: ScreenTheme.colors.errorText
                font.pixelSize: 12
                text: editor.urlError
            }
            ThemeTextField {
                id: tokenField
                objectName: "mcpFieldToken"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: page.t(editor.existingHasAuth ? "mcp_token_set" : "mcp_field_token_hint")
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            }
            RowLayout {
                Label { Layout.fillWidth: true; color: page.textColor; text: page.t("mcp_enabled") }
                Switch { id: enabledSwitch; objectName: "mcpFieldEnabled" }
            }
            RowLayout {
                Button {
                    Layout.fillWidth: true
                    flat: true
                    text: page.t("mcp_cancel")
                    onClicked: editor.close()
                }
                AccentButton {
                    objectName: "mcpSave"
                    Layout.fillWidth: true
                    enabled: !editor.saving
                    text: page.t("mcp_save")
                    onClicked: {
                        editor.saving = true
                        pageState.save(editor.existingId, nameField.text, urlField.text, tokenField.text, enabledSwitch.checked)
                    }
                }
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "mcpDeleteConfirm"
        property var server: null
        function ask(s) {
            confirm.server = s
            confirm.open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 320, 360)
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.t("mcp_delete_confirm")
        Label {
            width: parent ? parent.width : 0
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: confirm.server ? confirm.server.name : ""
        }
        footer: DialogButtonBox {
            DialogButton {
                objectName: "mcpDeleteNo"
                text: page.t("mcp_cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            DialogButton {
                objectName: "mcpDeleteYes"
                text: page.t("mcp_delete")
                Material.foreground: ScreenTheme.colors.errorText
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: if (confirm.server) pageState.deleteServer(confirm.server.id)
    }
}
