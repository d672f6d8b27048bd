pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The account switcher's content: the account in use, the other remembered accounts, and the
// account actions. As a popover it has a close button; as a sheet a drag handle.
ColumnLayout {
    id: card

    property bool popover: false
    property bool dark: false
    property color textColor: ThemeColorService.colorsFor(card.dark).text
    property color secondaryColor: ScreenTheme.colors.textSecondary
    readonly property bool provider: BrowserAccountService.type !== BrowserAccountService.Anonymous
    signal closeRequested()
    signal manageRequested()
    signal addRequested()

    function t(key) { return Catalog.text("account", key) }

    objectName: "switcherCard"
    spacing: 4

    SwitcherCardState { id: switcher }

    Rectangle {
        visible: !card.popover
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        width: 40
        height: 4
        radius: 2
        color: ScreenTheme.colors.textSecondary
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 8
        Layout.topMargin: card.popover ? 6 : 4
        Label {
            Layout.fillWidth: true
            text: card.t("account_switcher_title")
            font.pixelSize: 18
            font.bold: true
            color: card.textColor
        }
        ToolButton {
            objectName: "switcherClose"
            visible: card.popover
            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 20; color: card.textColor }
            onClicked: card.closeRequested()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 16
        spacing: 12
        BrowserAvatarWidget { size: 46 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: BrowserAccountService.displayName
                font.bold: true
                elide: Text.ElideRight
                color: card.textColor
                textFormat: Text.PlainText
            }
            Label {
                objectName: "switcherEmailLine"
                Layout.fillWidth: true
                text: card.provider && BrowserAccountService.email !== "" ? BrowserAccountService.email
                                                                          : card.t("account_status_private")
                elide: Text.ElideRight
                color: card.secondaryColor
                textFormat: Text.PlainText
            }
            Row {
                spacing: 5
                GlyphIcon {
                    glyph: card.provider ? AccountGlyphs.glyph("sync") : PlatformGlyphs.shield
                    size: 14
                    color: ScreenTheme.colors.successText
                }
                Label {
                    objectName: "switcherStatusLine"
                    text: card.t(card.provider ? "account_switch_sync_on" : "account_status_private")
                    color: ScreenTheme.colors.successText
                    font.pixelSize: 12
                }
            }
        }
    }
    Repeater {
        model: BrowserAccountService.otherAccounts
        delegate: AccountRow {
            required property var modelData
            objectName: "otherAccountRow"
            profile: modelData
            textColor: card.textColor
            secondaryColor: card.secondaryColor
            enabled: !BrowserAccountService.busy
            onClicked: {
                card.closeRequested()
                switcher.switchTo(modelData.uid)
            }
            onForgetRequested: switcher.forget(modelData.uid)
        }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        height: 1
        color: ThemeColorService.colorsFor(card.dark).cardStroke
    }
    ActionRow {
        objectName: "actionAdd"
        glyph: AccountGlyphs.glyph("personAdd")
        label: card.t("account_switch_add")
        rowColor: card.textColor
        enabled: !BrowserAccountService.busy
        onClicked: card.addRequested()
    }
    ActionRow {
        objectName: "actionGuest"
        visible: card.provider
        glyph: PlatformGlyphs.shield
        label: card.t("account_switch_guest")
        rowColor: card.textColor
        enabled: !BrowserAccountService.busy
        onClicked: {
            card.closeRequested()
            switcher.signOut()
        }
    }
    ActionRow {
        objectName: "actionManage"
        glyph: AccountGlyphs.glyph("manageAccounts")
        label: card.t("account_switch_manage")
        rowColor: card.textColor
        onClicked: card.manageRequested()
    }
    ActionRow {
        objectName: "actionSignOut"
        visible: card.provider
        glyph: AccountGlyphs.glyph("logout")
        label: card.t("account_switch_signout")
        rowColor: ScreenTheme.colors.errorText
        enabled: !BrowserAccountService.busy
        onClicked: {
            card.closeRequested()
            switcher.signOut()
        }
    }
    Item {
        implicitHeight: card.popover ? 10 : 20
    }
}
