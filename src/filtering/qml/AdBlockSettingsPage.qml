pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Filtering
import Corvane.I18n
import Corvane.Shell

// The ad-block settings page: master switch, this site, rule counts, filter lists, recommended
// lists, custom rules and the allowlist. Opened in a desktop tool page with a host, or as a full
// page without one. Every value comes from its state object.
Page {
    id: root
    objectName: "adBlockSettingsPage"
    property string host: ""
    signal closeRequested()

    readonly property bool dark: palette.window.hslLightness < 0.5
    readonly property color cardColor: root.dark ? "#1C1C1E" : "white"
    readonly property color secondary: root.dark ? "#9A9AA0" : "#6B6B70"
    function t(key) { return Catalog.text("browser_extra", key) }

    AdBlockSettingsPageState {
        id: adState
        host: root.host
        onMessageRequested: function(text) { MessageBars.show(text, 3000) }
    }
    Component.onDestruction: adState.dispose()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { text: "\u2190"; onClicked: root.closeRequested() }
            Label {
                Layout.fillWidth: true
                text: root.t("adblock_page_title")
                font.pixelSize: 18
                font.bold: true
            }
        }
    }

    component Caption: Label {
        Layout.topMargin: 14
        Layout.leftMargin: 4
        font.pixelSize: 11
        font.bold: true
        font.letterSpacing: 0.8
        font.capitalization: Font.AllUppercase
        color: root.secondary
    }
    component Card: Rectangle {
        default property alias content: inner.data
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + 8
        radius: 14
        color: root.cardColor
        ColumnLayout { id: inner; anchors.left: parent.left; anchors.right: parent.right; y: 4; spacing: 0 }
    }
    component Row2: RowLayout {
        property string title
        property string subtitle
        Layout.fillWidth: true
        Layout.leftMargin: 14
        Layout.rightMargin: 10
        Layout.minimumHeight: 52
        spacing: 10
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label { Layout.fillWidth: true; text: parent.parent.title; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 15 }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: parent.parent.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: root.secondary
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: body
            x: Math.max(16, Math.min(280, (root.width - 720) / 2))
            y: 16
            width: root.width - 2 * x
            spacing: 6

            Card {
                Row2 {
                    title: root.t("adblock_master_title")
                    subtitle: root.t("adblock_master_sub")
                    Switch { objectName: "masterSwitch"; checked: adState.enabled; onToggled: adState.setEnabled(checked) }
                }
            }

            Caption { visible: adState.host.length > 0; text: root.t("adblock_this_site") }
            Card {
                visible: adState.host.length > 0
                Row2 {
                    title: root.t("adblock_block_on_site")
                    subtitle: adState.host
                    Switch { objectName: "siteSwitch"; checked: adState.siteBlocked; onToggled: adState.setSiteBlocked(checked) }
                }
            }

            Caption { text: root.t("adblock_active_rules") }
            Card {
                Repeater {
                    model: [[root.t("adblock_network_rules"), String(adState.networkRuleCount)],
                            [root.t("adblock_cosmetic_rules"), String(adState.cosmeticRuleCount)],
                            [root.t("adblock_filter_lists"), adState.listStat]]
                    delegate: Row2 {
                        required property var modelData
                        title: modelData[0]
                        Label { text: parent.modelData[1]; font.bold: true; color: palette.highlight }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Caption { Layout.fillWidth: true; text: root.t("adblock_filter_lists") }
                Button {
                    objectName: "updateAllButton"
                    visible: adState.subscriptions.length > 0
                    enabled: !adState.isUpdating
                    flat: true
                    text: root.t("adblock_update_all")
                    onClicked: adState.updateAll()
                    BusyIndicator { anchors.right: parent.left; width: 18; height: 18; running: adState.isUpdating; visible: running }
                }
            }
            Card {
                Label {
                    visible: adState.subscriptions.length === 0
                    Layout.margins: 14
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: root.t("adblock_no_lists")
                    color: root.secondary
                }
                Repeater {
                    model: adState.subscriptions
                    delegate: Row2 {
                        required property var modelData
                        title: modelData.title
                        subtitle: modelData.meta
                        ToolButton { text: "\u21bb"; onClicked: adState.refreshSubscription(parent.modelData.url) }
                        ToolButton { text: "\u2715"; onClicked: adState.deleteSubscription(parent.modelData.url) }
                        Switch { checked: parent.modelData.enabled; onToggled: adState.setSubscriptionEnabled(parent.modelData.url, checked) }
                    }
                }
                ItemDelegate {
                    Layout.fillWidth: true
                    text: "+  " + root.t("adblock_add_list")
                    onClicked: { listDialog.field.text = ""; listDialog.open() }
                }
            }

            Caption { text: root.t("adblock_recommended") }
            Repeater {
                model: adState.presetGroups
                delegate: ColumnLayout {
                    id: group
                    required property var modelData
                    Layout.fillWidth: true
                    Label { text: group.modelData.label; font.pixelSize: 12; color: group.modelData.color; Layout.leftMargin: 4 }
                    Card {
                        Repeater {
                            model: group.modelData.rows
                            delegate: Row2 {
                                required property var modelData
                                title: modelData.name
                                subtitle: modelData.subtitle
                                Rectangle { width: 10; height: 10; radius: 5; color: group.modelData.color }
                                ToolButton {
                                    text: parent.modelData.added ? "\u2713" : "+"
                                    enabled: !parent.modelData.added
                                    onClicked: adState.addPreset(parent.modelData.url)
                                }
                            }
                        }
                    }
                }
            }

            Caption { text: root.t("adblock_custom_rules") }
            Card {
                Label { Layout.margins: 14; Layout.fillWidth: true; wrapMode: Text.Wrap; text: root.t("custom_filters_subtitle"); color: root.secondary }
                Label {
                    visible: adState.customRules.length === 0
                    Layout.leftMargin: 14
                    text: root.t("custom_filters_empty")
                    font.italic: true
                    color: root.secondary
                }
                Repeater {
                    model: adState.customRules
                    delegate: Row2 {
                        required property string modelData
                        required property int index
                        title: modelData
                        ToolButton { text: "\u2715"; onClicked: adState.deleteRule(parent.index) }
                    }
                }
                Button {
                    Layout.fillWidth: true
                    Layout.margins: 10
                    text: "+  " + root.t("custom_filters_add")
                    onClicked: { ruleDialog.field.text = ""; ruleDialog.open() }
                }
            }

            Caption { text: root.t("adblock_allowlisted_sites") }
            Card {
                Label {
                    visible: adState.allowlist.length === 0
                    Layout.margins: 14
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: root.t("adblock_no_allowlist")
                    color: root.secondary
                }
                Repeater {
                    model: adState.allowlist
                    delegate: Row2 {
                        required property string modelData
                        title: modelData
                        ToolButton { text: "\u2715"; onClicked: adState.removeAllowlisted(parent.modelData) }
                    }
                }
                ItemDelegate {
                    Layout.fillWidth: true
                    text: "+  " + root.t("adblock_allow_site")
                    onClicked: { siteDialog.field.text = ""; siteDialog.open() }
                }
            }
        }
    }

    component InputDialog: Dialog {
        id: dialog
        property alias field: input
        property string hint
        property bool monospace: false
        signal accepted2(string text)
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: Math.min(420, root.width - 32)
        contentItem: TextField {
            id: input
            placeholderText: dialog.hint
            font.family: dialog.monospace ? "monospace" : ""
            focus: true
        }
        onOpened: input.forceActiveFocus()
        onAccepted: dialog.accepted2(input.text.trim())
    }
    InputDialog {
        id: listDialog
        title: root.t("adblock_add_list_dialog")
        hint: "https://lists.example.com/list.txt"
        footer: DialogButtonBox {
            Button { text: root.t("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: root.t("add"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted2: function(text) { adState.addList(text) }
    }
    InputDialog {
        id: ruleDialog
        title: root.t("custom_filters_add")
        hint: root.t("custom_filters_dialog_hint")
        monospace: true
        footer: DialogButtonBox {
            Button { text: root.t("btn_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: root.t("custom_filters_add"); highlighted: true; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted2: function(text) { adState.addCustomRule(text) }
    }
    InputDialog {
        id: siteDialog
        title: root.t("adblock_allow_site_dialog")
        hint: "example.com"
        footer: DialogButtonBox {
            Button { text: root.t("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: root.t("add"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted2: function(text) { adState.addAllowlisted(text) }
    }
}
