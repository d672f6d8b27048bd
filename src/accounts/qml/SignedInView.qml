pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The account page's body for a provider account or an anonymous one with its code: profile,
// remembered accounts, upgrade and restore (anonymous), sign-out (provider), sync switches, web
// sign-in (Google), sync now, and deletion of all data.
ColumnLayout {
    id: view

    required property BrowserAccountPageState pageState
    property bool dark: false
    property color textColor: ScreenTheme.colors.text
    property color secondaryColor: ScreenTheme.colors.textSecondary
    property color accent: ScreenTheme.colors.accountAccent
    readonly property bool anonymous: BrowserAccountService.type === BrowserAccountService.Anonymous
    readonly property bool google: BrowserAccountService.type === BrowserAccountService.Google
    readonly property color accountColor: view.pageState.accountColor(view.dark)
    signal switcherRequested()
    signal addAccountRequested()
    signal restoreRequested()
    signal signOutRequested()
    signal deleteRequested()

    function t(key) { return Catalog.text("account", key) }

    objectName: "signedInView"
    spacing: 0

    // Profile card.
    AccountCard {
        dark: view.dark
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 10
            AvatarCircle {
                Layout.alignment: Qt.AlignHCenter
                diameter: 84
            }
            Label {
                objectName: "profileName"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: BrowserAccountService.displayName
                font.pixelSize: 22
                font.bold: true
                color: view.textColor
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Label {
                objectName: "profileEmail"
                Layout.fillWidth: true
                visible: !view.anonymous && BrowserAccountService.email !== ""
                horizontalAlignment: Text.AlignHCenter
                text: BrowserAccountService.email
                color: view.secondaryColor
                textFormat: Text.PlainText
            }
            CodePill {
                objectName: "codePill"
                Layout.alignment: Qt.AlignHCenter
                visible: view.anonymous && BrowserAccountService.hasAnonCode
                code: BrowserAccountService.anonCode
                tint: view.accountColor
                onClicked: view.pageState.copyCode()
            }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: chipRow.implicitWidth + 20
                implicitHeight: chipRow.implicitHeight + 8
                radius: height / 2
                color: ThemeColorService.faded(view.accountColor, 0.14)
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    GlyphIcon {
                        glyph: view.anonymous ? PlatformGlyphs.shield : AccountGlyphs.glyph("sync")
                        size: 15
                        color: view.accountColor
                    }
                    Label {
                        objectName: "statusChip"
                        text: view.t(view.anonymous ? "account_status_private" : "account_status_synced")
                        color: view.accountColor
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
            }
        }
    }

    SectionLabel { text: view.t("account_switch_title"); labelColor: view.secondaryColor }
    AccountCard {
        dark: view.dark
        AccountsStrip {
            dark: view.dark
            textColor: view.textColor
            accent: view.accent
            onSwitchRequested: uid => view.pageState.switchTo(uid)
            onAddRequested: view.addAccountRequested()
        }
        ItemDelegate {
            objectName: "switcherRow"
            Layout.fillWidth: true
            onClicked: view.switcherRequested()
            contentItem: RowLayout {
                spacing: 14
                GlyphIcon { glyph: AccountGlyphs.glyph("manageAccounts"); size: 22; color: view.accent }
                Label { Layout.fillWidth: true; text: view.t("account_switcher_title"); color: view.textColor }
                GlyphIcon { glyph: PlatformGlyphs.chevronRight; size: 20; color: ScreenTheme.colors.textSecondary }
            }
        }
    }

    // Anonymous: connect a provider, restore, delete.
    ColumnLayout {
        visible: view.anonymous
        Layout.fillWidth: true
        spacing: 12
        SectionLabel { text: view.t("account_upgrade_title"); labelColor: view.secondaryColor }
        MethodCard {
            objectName: "connectGoogle"
            dark: view.dark
            accent: ScreenTheme.colors.accountAccent
            glyph: AccountGlyphs.glyph("google")
            iconSize: 21
            title: view.t("account_connect_google")
            subtitle: view.t("account_connect_subtitle")
            badge: view.t("account_badge_optional")
            busy: view.pageState.googleBusy
            onClicked: view.pageState.signInGoogle(true)
        }
        MethodCard {
            objectName: "connectApple"
            dark: view.dark
            accent: ThemeColorService.colorsFor(view.dark).text
            badgeColor: ThemeColorService.colorsFor(view.dark).text
            glyph: AccountGlyphs.glyph("apple")
            iconSize: 25
            title: view.t("account_connect_apple")
            subtitle: view.t("account_connect_subtitle")
            badge: view.t("account_badge_optional")
            busy: view.pageState.appleBusy
            onClicked: view.pageState.signInApple(true)
        }
        SectionLabel { text: view.t("account_restore_section"); labelColor: view.secondaryColor }
        TileCard {
            objectName: "restoreTile"
            dark: view.dark
            accent: ScreenTheme.colors.warning
            glyph: AccountGlyphs.glyph("restore")
            label: view.t("account_restore_tile_label")
            subtitle: view.t("account_restore_tile_sub")
            onClicked: view.restoreRequested()
        }
        TileCard {
            objectName: "deleteTile"
            dark: view.dark
            accent: ScreenTheme.colors.errorText
            labelColor: ScreenTheme.colors.errorText
            glyph: AccountGlyphs.glyph("deleteForever")
            label: Catalog.text("ios_account", "account_delete_data_label")
            subtitle: Catalog.text("ios_account", "account_delete_data_sub")
            onClicked: view.deleteRequested()
        }
    }

    // Provider account: sign out, delete.
    ColumnLayout {
        visible: !view.anonymous
        Layout.fillWidth: true
        spacing: 12
        SectionLabel { text: view.t("account_security_section"); labelColor: view.secondaryColor }
        TileCard {
            objectName: "signOutTile"
            dark: view.dark
            accent: ScreenTheme.colors.errorText
            labelColor: ScreenTheme.colors.errorText
            glyph: AccountGlyphs.glyph("logout")
            label: view.t("account_signout_label")
            subtitle: view.t("account_signout_subtitle")
            onClicked: view.signOutRequested()
        }
        TileCard {
            dark: view.dark
            accent: ScreenTheme.colors.errorText
            labelColor: ScreenTheme.colors.errorText
            glyph: AccountGlyphs.glyph("deleteForever")
            label: Catalog.text("ios_account", "account_delete_data_label")
            subtitle: Catalog.text("ios_account", "account_delete_data_sub")
            onClicked: view.deleteRequested()
        }
    }

    SectionLabel { text: view.t("account_sync_title"); labelColor: view.secondaryColor }
    AccountCard {
        objectName: "syncCard"
        dark: view.dark
        Repeater {
            model: view.pageState.syncRows
            delegate: SyncRow {
                required property var modelData
                objectName: "syncRow_" + modelData.labelKey
                icon: AccountGlyphs.glyph(modelData.icon)
                label: Catalog.text(modelData.labelCatalog, modelData.labelKey)
                subtitle: Catalog.text(modelData.subtitleCatalog, modelData.subtitleKey)
                value: modelData.value
                hasHandler: modelData.hasSwitch
                labelColor: view.textColor
                subtitleColor: view.secondaryColor
                accent: view.accent
                onChanged: checked => view.pageState.setSyncToggle(modelData.prefKey, checked)
            }
        }
    }

    // Google: the e-mail as sign-in hint on web pages.
    ColumnLayout {
        visible: view.google
        Layout.fillWidth: true
        spacing: 0
        SectionLabel { text: view.t("account_websignin_title"); labelColor: view.secondaryColor }
        AccountCard {
            dark: view.dark
            SyncRow {
                objectName: "webSignInRow"
                icon: AccountGlyphs.glyph("webSignIn")
                label: view.t("account_websignin_label")
                subtitle: view.t("account_websignin_sub")
                value: BrowserAccountService.useAccountWebSignIn
                hasHandler: true
                labelColor: view.textColor
                subtitleColor: view.secondaryColor
                accent: view.accent
                onChanged: checked => view.pageState.setUseAccountForWebSignIn(checked)
            }
        }
    }

    // Provider account: sync now and the security note.
    ColumnLayout {
        visible: !view.anonymous
        Layout.fillWidth: true
        Layout.topMargin: 18
        spacing: 12
        TileCard {
            objectName: "syncNowTile"
            dark: view.dark
            accent: view.accent
            glyph: AccountGlyphs.glyph("sync")
            label: view.t(BrowserAccountService.busy ? "account_syncing" : "account_sync_now")
            subtitle: view.pageState.lastSyncedText
            onClicked: if (!BrowserAccountService.busy) view.pageState.syncNow()
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: view.t("account_security_note")
            font.pixelSize: 12
            color: view.secondaryColor
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.topMargin: 18
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: view.t("account_privacy_notice")
        font.pixelSize: 12
        color: view.secondaryColor
    }
}
