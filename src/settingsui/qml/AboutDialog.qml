pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The about dialog: the product, its version, platform and engine, why it is private and special,
// the useful links and the social channels. Its chips open pages above it; it stays open.
Popup {
    id: dialog
    objectName: "aboutDialog"
    property bool dark: false
    required property SettingsPageState hub
    // A chip opened a page: the dialog shows again when the hub is back on top.
    property bool reopenOnReturn: false
    function openPage(action) {
        dialog.reopenOnReturn = true
        dialog.close()
        action()
    }
    readonly property color primary: ThemeColorService.colorsFor(dialog.dark).text
    readonly property color inner: ThemeColorService.colorsFor(dialog.dark).chip
    // The quiet texts and the accent's icons lie on the tiles' ground (and the icons of the facts
    // on the accent's tint over it): each in its colour where it reads there.
    readonly property color quiet: ThemeColorService.readableOn(SettingsKit.secondaryText(dialog.dark, SettingsKit.revision), dialog.inner)
    readonly property color hairline: ThemeColorService.colorsFor(dialog.dark).cardStroke
    readonly property color accent: ThemeColorService.accent
    readonly property color accentInk: ThemeColorService.readableOn(dialog.accent, Qt.tint(dialog.inner, SettingsKit.alpha(dialog.accent, dialog.dark ? 0.22 : 0.1)))
    function s(key) { return Catalog.text("settings", key) }

    parent: Overlay.overlay
    modal: true
    // The theme's scrim: the style's own dimmer lightens a dark screen behind.
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(460, (parent ? parent.width : 460) - 36)
    height: Math.min(content.implicitHeight + 44, (parent ? parent.height : 800) - 48)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 22
    background: Rectangle {
        radius: 26
        color: ThemeColorService.faded(ThemeColorService.colorsFor(dialog.dark).card, dialog.dark ? 0.96 : 0.98)
        border.width: 0.8
        border.color: dialog.hairline
    }

    component InfoRow: Rectangle {
        id: info
        property string iconName
        property string label
        property string value
        Layout.fillWidth: true
        // Side by side, the tiles share the row equally, whatever their texts' lengths.
        Layout.preferredWidth: 1
        implicitHeight: 52
        radius: 14
        color: dialog.inner
        border.width: 0.6
        border.color: dialog.hairline
        RowLayout {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            Rectangle {
                implicitWidth: 30
                implicitHeight: 30
                radius: 10
                color: SettingsKit.alpha(dialog.accent, dialog.dark ? 0.22 : 0.1)
                SettingsIcon { anchors.centerIn: parent; name: info.iconName; size: 15; color: dialog.accentInk }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                // Cut at the tile's edge with an ellipsis, a long system name too, and led from the icon.
                Label { objectName: "infoLabel"; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft; elide: Text.ElideRight; text: info.label; textFormat: Text.PlainText; font.pixelSize: 11; font.weight: Font.Medium; color: dialog.quiet }
                Label { objectName: "infoValue"; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft; elide: Text.ElideRight; text: info.value; textFormat: Text.PlainText; font.pixelSize: 13; font.weight: Font.Bold; color: dialog.primary }
            }
        }
    }
    component NoteCard: Rectangle {
        id: note
        property string iconName
        property string title
        property string body
        Layout.fillWidth: true
        implicitHeight: noteColumn.implicitHeight + 24
        radius: 16
        color: dialog.inner
        border.width: 0.6
        border.color: dialog.hairline
        RowLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            SettingsIcon { Layout.alignment: Qt.AlignTop; name: note.iconName; size: 19; color: dialog.accentInk }
            ColumnLayout {
                id: noteColumn
                Layout.fillWidth: true
                spacing: 5
                Label { Layout.fillWidth: true; text: note.title; textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 13; font.weight: Font.ExtraBold; color: dialog.primary }
                Label { Layout.fillWidth: true; text: note.body; textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; lineHeight: 1.45; color: dialog.quiet }
            }
        }
    }
    component Chip: ItemDelegate {
        id: chip
        property string iconName
        property string brand
        property string label
        padding: 8
        horizontalPadding: 10
        background: Rectangle { radius: 12; color: dialog.inner; border.width: 0.6; border.color: dialog.hairline }
        contentItem: Row {
            spacing: 7
            SettingsIcon { visible: chip.brand.length === 0; name: chip.iconName; size: 14; color: dialog.accentInk }
            BrandIcon { visible: chip.brand.length > 0; brand: chip.brand; size: 14; color: dialog.accentInk }
            Label { text: chip.label; textFormat: Text.PlainText; font.pixelSize: 12; font.weight: Font.Bold; color: dialog.primary }
        }
    }

    contentItem: Flickable {
        contentHeight: content.implicitHeight
        clip: true
        ColumnLayout {
            id: content
            width: parent.width
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                spacing: 13
                Rectangle {
                    implicitWidth: 58
                    implicitHeight: 58
                    radius: 18
                    color: SettingsKit.alpha(dialog.accent, dialog.dark ? 0.18 : 0.1)
                    Image {
                        anchors.centerIn: parent
                        width: 40
                        height: 40
                        source: ScreenTheme.logoFor(dialog.dark)
                        sourceSize: Qt.size(80, 80)
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: dialog.s("about_title"); textFormat: Text.PlainText; font.pixelSize: 22; font.weight: Font.Black; font.letterSpacing: -0.4; color: dialog.primary }
                    Label { Layout.fillWidth: true; text: dialog.s("about_tagline"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; font.weight: Font.DemiBold; color: dialog.quiet }
                }
                ToolButton {
                    objectName: "aboutClose"
                    Accessible.name: dialog.s("close")
                    contentItem: SettingsIcon { name: "close_rounded"; size: 21; color: dialog.quiet }
                    onClicked: dialog.close()
                }
            }
            Label {
                Layout.topMargin: 16
                Layout.fillWidth: true
                text: dialog.s("about_browser_desc")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                lineHeight: 1.5
                color: dialog.quiet
            }
            RowLayout {
                Layout.topMargin: 14
                Layout.fillWidth: true
                spacing: 10
                InfoRow { iconName: "verified_rounded"; label: dialog.s("version_label"); value: SettingsKit.version }
                InfoRow { iconName: "devices_rounded"; label: dialog.s("operating_system"); value: SettingsKit.platformName }
            }
            InfoRow { Layout.topMargin: 10; iconName: "web_asset_rounded"; label: dialog.s("browser_engine"); value: dialog.s("system_web_engine") }
            NoteCard { Layout.topMargin: 14; iconName: "privacy_tip_rounded"; title: dialog.s("about_private_title"); body: dialog.s("about_private_desc") }
            NoteCard { Layout.topMargin: 10; iconName: "auto_awesome_rounded"; title: dialog.s("about_special_title"); body: dialog.s("about_special_desc") }
            Label { Layout.topMargin: 16; text: dialog.s("about_links"); textFormat: Text.PlainText; font.pixelSize: 12; font.weight: Font.ExtraBold; color: dialog.primary }
            Flow {
                Layout.topMargin: 9
                Layout.fillWidth: true
                spacing: 8
                Chip { objectName: "chipWebsite"; iconName: "language_rounded"; label: dialog.s("website"); onClicked: dialog.openPage(() => dialog.hub.openWebsite()) }
                Chip { objectName: "chipPrivacy"; iconName: "lock_outline_rounded"; label: dialog.s("privacy_policy"); onClicked: dialog.openPage(() => dialog.hub.openPrivacyPolicy()) }
                Chip { objectName: "chipTerms"; iconName: "description_outlined"; label: dialog.s("terms_of_service"); onClicked: dialog.openPage(() => dialog.hub.openTermsOfService()) }
                Chip { iconName: "support_agent_rounded"; label: dialog.s("contact_us"); onClicked: dialog.openPage(() => dialog.hub.openContactSupport()) }
            }
            Label { Layout.topMargin: 16; text: dialog.s("about_social"); textFormat: Text.PlainText; font.pixelSize: 12; font.weight: Font.ExtraBold; color: dialog.primary }
            Flow {
                Layout.topMargin: 9
                Layout.fillWidth: true
                spacing: 8
                Chip { brand: "telegram"; label: dialog.s("telegram_channel"); onClicked: dialog.hub.openChannel("telegram") }
                Chip { brand: "whatsapp"; label: dialog.s("whatsapp_channel"); onClicked: dialog.hub.openChannel("whatsapp") }
                Chip { brand: "x"; label: dialog.s("twitter_follow"); onClicked: dialog.hub.openChannel("x") }
                Chip { brand: "youtube"; label: dialog.s("youtube_channel"); onClicked: dialog.hub.openChannel("youtube") }
            }
            Label {
                Layout.topMargin: 16
                Layout.fillWidth: true
                text: dialog.hub.copyrightLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                lineHeight: 1.45
                color: dialog.quiet
            }
        }
    }
}
