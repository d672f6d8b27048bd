pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// Forced dark web pages: on or off, one of three styles, dimmed media and the sites never darkened.
SubPage {
    id: page
    objectName: "forceDarkPage"
    title: page.s("force_dark")
    readonly property color accent: ThemeColorService.accent
    readonly property var prefs: SettingsKit.prefs
    function s(key) { return Catalog.text("settings", key) }
    function b(key) { return Catalog.text("browser_extra", key) }

    ForceDarkSettingsPageState { id: forceDark }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: info.implicitHeight + 32
        id: infoCard
        radius: 14
        color: Qt.tint(page.pageColor, SettingsKit.alpha(page.accent, page.dark ? 0.14 : 0.08))
        RowLayout {
            id: info
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            SettingsIcon { name: "info_outline_rounded"; size: 20; color: ThemeColorService.readableOn(page.accent, infoCard.color, ThemeColorService.revision) }
            Label { Layout.fillWidth: true; text: page.s("force_dark_sub"); textFormat: Text.PlainText; wrapMode: Text.Wrap; lineHeight: 1.4; color: page.textColor }
        }
    }

    SubLabel { Layout.topMargin: 18; text: page.s("force_dark"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        PrefSwitch {
            objectName: "forceDarkSwitch"
            setting: "forceDark"
            dark: page.dark
            iconName: "dark_mode_rounded"
            title: page.s("force_dark")
            subtitle: page.s("force_dark_sub")
        }
    }

    SubLabel { Layout.topMargin: 18; text: page.s("appearance_section"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        Repeater {
            model: [["native", "auto_awesome_rounded", "website"], ["balanced", "contrast_rounded", "system"], ["deep", "nights_stay_rounded", "dark"]]
            delegate: ColumnLayout {
                id: mode
                required property var modelData
                required property int index
                readonly property bool selected: page.prefs.forceDarkMode === mode.modelData[0]
                Layout.fillWidth: true
                spacing: 0
                Divider { visible: mode.index > 0; dark: page.dark }
                ItemDelegate {
                    focusPolicy: Qt.StrongFocus
                    objectName: "forceDarkMode_" + mode.modelData[0]
                    Layout.fillWidth: true
                    horizontalPadding: 14
                    verticalPadding: 10
                    background: Item {}
                    onClicked: page.prefs.forceDarkMode = mode.modelData[0]
                    contentItem: RowLayout {
                        spacing: 13
                        SettingsIcon { name: mode.modelData[1]; size: 22; color: mode.selected ? page.accentOnCard : page.captionColor }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label { text: page.s(mode.modelData[2]); textFormat: Text.PlainText; font.pixelSize: 15; font.weight: Font.DemiBold; color: page.textColor }
                            Label { Layout.fillWidth: true; text: page.s("force_dark_sub"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: page.captionColor }
                        }
                        SettingsIcon {
                            objectName: "modeCheck"
                            name: mode.selected ? "check_circle_rounded" : "circle_outlined"
                            size: 22
                            color: mode.selected ? page.accentOnCard : page.captionColor
                        }
                    }
                }
            }
        }
    }

    SubLabel { Layout.topMargin: 18; text: page.b("media_section"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        PrefSwitch {
            setting: "forceDarkDimMedia"
            dark: page.dark
            iconName: "image_outlined"
            title: page.b("media_section")
            subtitle: page.s("force_dark_sub")
        }
    }

    RowLayout {
        Layout.topMargin: 18
        Layout.fillWidth: true
        SubLabel { Layout.fillWidth: true; text: page.s("website"); color: page.captionColor }
        Button {
            objectName: "addExcludedSite"
            flat: true
            contentItem: Row {
                spacing: 4
                SettingsIcon { name: "add_rounded"; size: 18; color: page.accentOnPage }
                Label { text: Catalog.text("main_nav", "site_store_add_site"); textFormat: Text.PlainText; color: page.accentOnPage; font.weight: Font.DemiBold }
            }
            onClicked: addDialog.open()
        }
    }
    SettingCard {
        objectName: "excludedSites"
        fill: page.cardColor
        Label {
            objectName: "excludedEmpty"
            visible: page.prefs.forceDarkExcludedSites.length === 0
            Layout.fillWidth: true
            Layout.margins: 18
            text: page.s("force_dark_sub")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: page.captionColor
        }
        Repeater {
            model: page.prefs.forceDarkExcludedSites
            delegate: ColumnLayout {
                id: site
                required property string modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                Divider { visible: site.index > 0; dark: page.dark }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 4
                    spacing: 13
                    SettingsIcon { name: "public_rounded"; size: 22; color: page.captionColor }
                    Label { objectName: "excludedHost"; Layout.fillWidth: true; text: site.modelData; textFormat: Text.PlainText; elide: Text.ElideRight; color: page.textColor }
                    ToolButton {
                        ToolTip.visible: hovered
                        ToolTip.text: page.s("clear")
                        Accessible.name: page.s("clear")
                        contentItem: SettingsIcon { name: "delete_outline_rounded"; size: 20; color: page.captionColor }
                        onClicked: forceDark.removeExcludedSite(site.modelData)
                    }
                }
            }
        }
    }

    Dialog {
        id: addDialog
        objectName: "addExcludedDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        title: page.s("force_dark")
        background: Rectangle { radius: 20; color: page.cardColor }
        onOpened: {
            siteField.clear()
            siteField.forceActiveFocus()
        }
        contentItem: IconTextField {
            id: siteField
            objectName: "excludedSiteField"
            placeholderText: "example.com"
            placeholderTextColor: page.captionColor
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            startPadding: 36
            color: page.textColor
            onAccepted: addDialog.accept()
            SettingsIcon {
                anchors.left: parent.left
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                name: "language_rounded"
                size: 20
                color: page.captionColor
            }
        }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton { text: page.s("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            AccentButton { objectName: "addExcludedConfirm"; text: page.b("add"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: forceDark.addExcludedSite(siteField.text)
    }
}
