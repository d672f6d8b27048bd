pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// Site settings: every site with saved permissions, searched and filtered; the clean-up period;
// clearing everything. A site opens its detail page.
SubPage {
    id: page
    objectName: "siteSettingsPage"
    title: page.t("site_settings_title")
    readonly property color accent: ThemeColorService.accent
    readonly property alias state: sites
    function t(key, params) { return Catalog.text("site_settings", key, params) }

    SiteSettingsPageState { id: sites }

    // The app bar's clear-all action, while there is anything to clear.
    headerActions: ToolButton {
        objectName: "clearAllSites"
        visible: sites.hasSites
        ToolTip.visible: hovered
        ToolTip.text: page.t("site_clear_all")
        Accessible.name: page.t("site_clear_all")
        contentItem: SettingsIcon { name: "delete_outline_rounded"; size: 22; color: ScreenTheme.colors.errorText }
        onClicked: clearAllDialog.open()
    }

    SettingCard {
        fill: page.cardColor
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 8
            RowLayout {
                spacing: 10
                SettingsIcon { name: "auto_delete_rounded"; size: 22; color: page.accentOnCard }
                Label { text: page.t("site_cleanup_section"); textFormat: Text.PlainText; font.pixelSize: 15; font.weight: Font.DemiBold; color: page.textColor }
            }
            Label { Layout.fillWidth: true; text: page.t("site_cleanup_desc"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: SettingsKit.secondaryText(page.dark, SettingsKit.revision) }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Slider {
                    id: cleanupSlider
                    objectName: "cleanupSlider"
                    Layout.fillWidth: true
                    from: 7
                    to: 365
                    value: Math.max(7, Math.min(365, sites.autoCleanupDays))
                    Material.accent: page.accent
                    onMoved: sites.setCleanupFromSlider(cleanupSlider.value)
                }
                Rectangle {
                    implicitWidth: daysLabel.implicitWidth + 20
                    implicitHeight: 28
                    radius: 14
                    id: daysChip
                    color: Qt.tint(page.cardColor, SettingsKit.alpha(page.accent, 0.14))
                    Label {
                        id: daysLabel
                        objectName: "cleanupDays"
                        anchors.centerIn: parent
                        text: page.t("site_cleanup_days", {count: String(sites.autoCleanupDays)})
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: ThemeColorService.readableOn(page.accent, daysChip.color, ThemeColorService.revision)
                    }
                }
            }
            Button {
                objectName: "cleanupNow"
                Layout.fillWidth: true
                flat: true
                contentItem: Row {
                    spacing: 8
                    SettingsIcon { name: "cleaning_services_rounded"; size: 18; color: page.accentOnCard }
                    Label { text: page.t("site_cleanup_run_now"); textFormat: Text.PlainText; color: page.accentOnCard; font.weight: Font.DemiBold }
                }
                onClicked: sites.cleanUpNow()
            }
        }
    }

    IconTextField {
        objectName: "siteSearch"
        Layout.topMargin: 16
        Layout.fillWidth: true
        placeholderText: page.t("site_settings_search")
        startPadding: 40
        color: page.textColor
        placeholderTextColor: SettingsKit.secondaryText(page.dark, SettingsKit.revision)
        text: sites.query
        onTextEdited: sites.query = text
        background: Rectangle { radius: 12; color: page.cardColor }
        SettingsIcon {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "search_rounded"
            size: 20
            color: SettingsKit.secondaryText(page.dark, SettingsKit.revision)
        }
    }
    Row {
        Layout.topMargin: 10
        spacing: 8
        Repeater {
            model: [["all", "site_filter_all"], ["allowed", "site_filter_allowed"], ["blocked", "site_filter_blocked"]]
            delegate: ItemDelegate {
                id: pill
                focusPolicy: Qt.StrongFocus
                required property var modelData
                objectName: "sitePill_" + pill.modelData[0]
                readonly property bool selected: sites.filter === pill.modelData[0]
                height: 32
                horizontalPadding: 14
                background: Rectangle { radius: 16; color: pill.selected ? page.accent : page.cardColor }
                contentItem: Label {
                    text: page.t(pill.modelData[1])
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: pill.selected ? ThemeColorService.textOn(page.accent) : page.textColor
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: sites.filter = pill.modelData[0]
            }
        }
    }

    // No site at all: the full empty state.
    ColumnLayout {
        objectName: "sitesEmptyState"
        visible: !sites.hasSites
        Layout.topMargin: 40
        Layout.fillWidth: true
        spacing: 10
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 64
            implicitHeight: 64
            id: emptyBadge
            radius: 32
            color: Qt.tint(page.pageColor, SettingsKit.alpha(page.accent, 0.14))
            SettingsIcon { anchors.centerIn: parent; name: "shield_outlined"; size: 30; color: ThemeColorService.readableOn(page.accent, emptyBadge.color, ThemeColorService.revision) }
        }
        Label { Layout.alignment: Qt.AlignHCenter; text: page.t("site_empty_title"); textFormat: Text.PlainText; font.pixelSize: 16; font.weight: Font.DemiBold; color: page.textColor }
        Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; text: page.t("site_empty_body"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 13; color: SettingsKit.secondaryText(page.dark, SettingsKit.revision) }
    }
    // Sites, but none passes the search and the filter.
    Label {
        objectName: "sitesNoneMatch"
        visible: sites.hasSites && sites.sites.length === 0
        Layout.topMargin: 40
        Layout.alignment: Qt.AlignHCenter
        text: page.t("site_empty_title")
        textFormat: Text.PlainText
        color: SettingsKit.secondaryText(page.dark, SettingsKit.revision)
    }

    SettingCard {
        visible: sites.sites.length > 0
        Layout.topMargin: 12
        fill: page.cardColor
        Repeater {
            model: sites.sites
            delegate: ColumnLayout {
                id: siteRow
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Divider { visible: siteRow.index > 0; dark: page.dark }
                ItemDelegate {
                    focusPolicy: Qt.StrongFocus
                    objectName: "siteRow"
                    Layout.fillWidth: true
                    horizontalPadding: 14
                    verticalPadding: 10
                    background: Item {}
                    onClicked: page.open(SettingsKit.pageUrl("SiteDetailPage"), {host: siteRow.modelData.host})
                    contentItem: RowLayout {
                        spacing: 12
                        SiteIcon { source: siteRow.modelData.iconUrl }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label { Layout.fillWidth: true; text: siteRow.modelData.host; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 15; color: page.textColor }
                            Label {
                                text: siteRow.modelData.changedCount === 0 ? page.t("site_default_label")
                                                                           : page.t("site_changed_count", {count: String(siteRow.modelData.changedCount)})
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: siteRow.modelData.changedCount === 0 ? SettingsKit.secondaryText(page.dark, SettingsKit.revision) : page.accentOnCard
                            }
                        }
                        SettingsIcon { name: "chevron_right_rounded"; size: 16; color: SettingsKit.chevron(page.dark, SettingsKit.revision) }
                    }
                }
            }
        }
    }

    Dialog {
        id: clearAllDialog
        objectName: "clearAllSitesDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        title: page.t("site_clear_all")
        background: Rectangle { radius: 20; color: page.cardColor }
        contentItem: Label { text: page.t("site_clear_all_confirm"); textFormat: Text.PlainText; wrapMode: Text.Wrap; color: page.textColor }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { text: page.t("site_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DestructiveButton { objectName: "clearAllConfirm"; text: page.t("site_clear_all_yes"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: sites.clearAll()
    }
}
