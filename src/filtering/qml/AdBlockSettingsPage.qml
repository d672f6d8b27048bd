pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Filtering
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui

// The ad-block settings page: master switch, this site, rule counts, filter lists, recommended
// lists, custom rules and the allowlist, in the settings screens' own rows and cards. Opened in a
// desktop tool page with a host, or as a full page without one. Every value comes from its state
// object.
SubPage {
    id: root
    objectName: "adBlockSettingsPage"
    title: root.t("adblock_page_title")
    property string host: ""

    readonly property color secondary: SettingsStyle.secondaryText(root.dark, SettingsStyle.revision)
    // The accent as text and symbols: on the cards, and on the page between them.
    readonly property color accent: root.accentOnCard
    function t(key) { return Catalog.text("browser_extra", key) }

    AdBlockSettingsPageState {
        id: adState
        host: root.host
        onMessageRequested: function(text) { MessageBars.show(text, 3000) }
    }
    Component.onDestruction: adState.dispose()

    // A plain text line inside a card.
    component CardText: Label {
        Layout.fillWidth: true
        Layout.margins: 14
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: root.secondary
    }
    // A row's button that shows one icon.
    component IconButton: ToolButton {
        id: button
        property string iconName
        property color tint: root.textColor
        contentItem: SettingsIcon { name: button.iconName; size: 20; color: button.tint }
    }

    SettingCard {
        fill: root.cardColor
        SwitchRow {
            objectName: "masterSwitch"
            dark: root.dark
            iconName: "block_rounded"
            title: root.t("adblock_master_title")
            subtitle: root.t("adblock_master_sub")
            isOn: adState.enabled
            onToggled: value => adState.setEnabled(value)
        }
    }

    SubLabel {
        visible: adState.host.length > 0
        Layout.topMargin: 16
        text: root.t("adblock_this_site")
        color: root.captionColor
    }
    SettingCard {
        visible: adState.host.length > 0
        fill: root.cardColor
        SwitchRow {
            objectName: "siteSwitch"
            dark: root.dark
            iconName: "shield_rounded"
            title: root.t("adblock_block_on_site")
            subtitle: adState.host
            isOn: adState.siteBlocked
            onToggled: value => adState.setSiteBlocked(value)
        }
    }

    SubLabel { Layout.topMargin: 16; text: root.t("adblock_active_rules"); color: root.captionColor }
    SettingCard {
        fill: root.cardColor
        Repeater {
            model: [["link_off_rounded", root.t("adblock_network_rules"), String(adState.networkRuleCount)],
                    ["visibility_off_rounded", root.t("adblock_cosmetic_rules"), String(adState.cosmeticRuleCount)],
                    ["list_alt_rounded", root.t("adblock_filter_lists"), adState.listStat]]
            delegate: ColumnLayout {
                id: stat
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Divider { visible: stat.index > 0; dark: root.dark }
                Tile {
                    objectName: "statRow"
                    dark: root.dark
                    iconName: stat.modelData[0]
                    title: stat.modelData[1]
                    Label {
                        objectName: "statValue"
                        text: stat.modelData[2]
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.bold: true
                        color: root.accent
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 16
        SubLabel { Layout.fillWidth: true; Layout.alignment: Qt.AlignBottom; text: root.t("adblock_filter_lists"); color: root.captionColor }
        Button {
            objectName: "updateAllButton"
            visible: adState.subscriptions.length > 0
            enabled: !adState.isUpdating
            flat: true
            Layout.bottomMargin: 2
            contentItem: Row {
                spacing: 4
                SettingsIcon {
                    visible: !adState.isUpdating
                    name: "refresh_rounded"
                    size: 18
                    color: root.accentOnPage
                }
                BusyIndicator { visible: adState.isUpdating; running: visible; width: 18; height: 18 }
                Label {
                    text: root.t("adblock_update_all")
                    textFormat: Text.PlainText
                    color: root.accentOnPage
                    font.weight: Font.DemiBold
                }
            }
            onClicked: adState.updateAll()
        }
    }
    SettingCard {
        fill: root.cardColor
        CardText { visible: adState.subscriptions.length === 0; text: root.t("adblock_no_lists") }
        Repeater {
            model: adState.subscriptions
            delegate: ColumnLayout {
                id: subscription
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Divider { visible: subscription.index > 0; dark: root.dark }
                Tile {
                    objectName: "subscriptionRow"
                    dark: root.dark
                    title: subscription.modelData.title
                    subtitle: subscription.modelData.meta
                    subtitleColor: root.secondary
                    IconButton { iconName: "refresh_rounded"; onClicked: adState.refreshSubscription(subscription.modelData.url) }
                    IconButton { iconName: "delete_outline_rounded"; onClicked: adState.deleteSubscription(subscription.modelData.url) }
                    Switch {
                        checked: subscription.modelData.enabled
                        onToggled: adState.setSubscriptionEnabled(subscription.modelData.url, checked)
                    }
                }
            }
        }
        Divider { dark: root.dark }
        Tile {
            objectName: "addListRow"
            dark: root.dark
            iconName: "add_rounded"
            title: root.t("adblock_add_list")
            onClicked: { listDialog.field.text = ""; listDialog.open() }
        }
    }

    SubLabel { Layout.topMargin: 16; text: root.t("adblock_recommended"); color: root.captionColor }
    Repeater {
        model: adState.presetGroups
        delegate: ColumnLayout {
            id: group
            required property var modelData
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            spacing: 0
            SubLabel { text: group.modelData.label; color: ThemeColorService.readableOn(group.modelData.color, root.pageColor) }
            SettingCard {
                fill: root.cardColor
                Repeater {
                    model: group.modelData.rows
                    delegate: ColumnLayout {
                        id: preset
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        Divider { visible: preset.index > 0; dark: root.dark }
                        Tile {
                            objectName: "presetRow"
                            dark: root.dark
                            title: preset.modelData.name
                            subtitle: preset.modelData.subtitle
                            onClicked: if (!preset.modelData.added) adState.addPreset(preset.modelData.url)
                            SettingsIcon { name: "public_rounded"; size: 20; color: ThemeColorService.readableOn(group.modelData.color, root.cardColor) }
                            SettingsIcon {
                                name: preset.modelData.added ? "check_circle_rounded" : "add_rounded"
                                size: 20
                                color: preset.modelData.added ? ScreenTheme.colors.successText : root.accent
                            }
                        }
                    }
                }
            }
        }
    }

    SubLabel { Layout.topMargin: 8; text: root.t("adblock_custom_rules"); color: root.captionColor }
    SettingCard {
        fill: root.cardColor
        CardText { text: root.t("custom_filters_subtitle") }
        CardText {
            visible: adState.customRules.length === 0
            Layout.topMargin: 0
            text: root.t("custom_filters_empty")
            font.italic: true
        }
        Repeater {
            model: adState.customRules
            delegate: ColumnLayout {
                id: rule
                required property string modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Divider { dark: root.dark }
                Tile {
                    objectName: "customRuleRow"
                    dark: root.dark
                    iconName: "code_rounded"
                    title: rule.modelData
                    titleFont.family: "monospace"
                    IconButton { iconName: "close_rounded"; onClicked: adState.deleteRule(rule.index) }
                }
            }
        }
        Divider { dark: root.dark }
        Tile {
            objectName: "addRuleRow"
            dark: root.dark
            iconName: "add_rounded"
            title: root.t("custom_filters_add")
            onClicked: { ruleDialog.field.text = ""; ruleDialog.open() }
        }
    }

    SubLabel { Layout.topMargin: 16; text: root.t("adblock_allowlisted_sites"); color: root.captionColor }
    SettingCard {
        fill: root.cardColor
        CardText { visible: adState.allowlist.length === 0; text: root.t("adblock_no_allowlist") }
        Repeater {
            model: adState.allowlist
            delegate: ColumnLayout {
                id: site
                required property string modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Divider { visible: site.index > 0; dark: root.dark }
                Tile {
                    objectName: "allowlistRow"
                    dark: root.dark
                    iconName: "shield_rounded"
                    title: site.modelData
                    IconButton { iconName: "close_rounded"; onClicked: adState.removeAllowlisted(site.modelData) }
                }
            }
        }
        Divider { dark: root.dark }
        Tile {
            objectName: "allowSiteRow"
            dark: root.dark
            iconName: "add_rounded"
            title: root.t("adblock_allow_site")
            onClicked: { siteDialog.field.text = ""; siteDialog.open() }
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
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        width: Math.min(420, root.width - 32)
        contentItem: TextField {
            id: input
            placeholderText: dialog.hint
            placeholderTextColor: ScreenTheme.colors.textSecondary
            font.family: dialog.monospace ? "monospace" : ""
            // The field and its hint lead whatever their script (an address in a right-to-left dialog).
            horizontalAlignment: TextInput.AlignLeft
            focus: true
        }
        onOpened: input.forceActiveFocus()
        onAccepted: dialog.accepted2(input.text.trim())
    }
    InputDialog {
        id: listDialog
        objectName: "addListDialog"
        title: root.t("adblock_add_list_dialog")
        hint: "https://lists.example.com/list.txt"
        footer: DialogButtonBox {
            DialogButton { text: root.t("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { text: root.t("add"); Material.foreground: root.accent; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted2: function(text) { adState.addList(text) }
    }
    InputDialog {
        id: ruleDialog
        objectName: "addRuleDialog"
        title: root.t("custom_filters_add")
        hint: root.t("custom_filters_dialog_hint")
        monospace: true
        footer: DialogButtonBox {
            DialogButton { text: root.t("btn_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            AccentButton { text: root.t("custom_filters_add"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted2: function(text) { adState.addCustomRule(text) }
    }
    InputDialog {
        id: siteDialog
        title: root.t("adblock_allow_site_dialog")
        hint: "example.com"
        footer: DialogButtonBox {
            DialogButton { text: root.t("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { text: root.t("add"); Material.foreground: root.accent; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted2: function(text) { adState.addAllowlisted(text) }
    }
}
