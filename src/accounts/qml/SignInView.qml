pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The account page's body for an anonymous session without a code: the three ways in (anonymous,
// Google, Apple), the detected Google accounts, restore and delete.
ColumnLayout {
    id: view

    required property BrowserAccountPageState pageState
    property bool dark: false
    property color textColor: ScreenTheme.colors.text
    property color secondaryColor: ScreenTheme.colors.textSecondary
    property color accent: ScreenTheme.colors.accountAccent
    readonly property color cardColor: ThemeColorService.colorsFor(view.dark).card
    signal anonymousSetupRequested()
    signal restoreRequested()
    signal deleteRequested()

    function t(key) { return Catalog.text("account", key) }

    objectName: "signInView"
    spacing: 12

    SignInHeader {
        dark: view.dark
        accent: view.accent
        textColor: view.textColor
        secondaryColor: view.secondaryColor
    }
    MethodCard {
        objectName: "anonymousCard"
        dark: view.dark
        cardColor: view.cardColor
        accent: ScreenTheme.colors.successText
        glyph: PlatformGlyphs.shield
        title: view.t("account_anon_title")
        subtitle: view.t("account_anon_subtitle")
        badge: view.t("account_anon_badge")
        onClicked: view.anonymousSetupRequested()
    }
    MethodCard {
        objectName: "googleCard"
        dark: view.dark
        cardColor: view.cardColor
        accent: ScreenTheme.colors.accountAccent
        glyph: AccountGlyphs.glyph("google")
        iconSize: 21
        title: view.t("account_google_title")
        subtitle: view.t("account_google_subtitle_v2")
        badge: view.t("account_google_badge")
        busy: view.pageState.googleBusy
        onClicked: view.pageState.signInGoogle(false)
    }
    MethodCard {
        objectName: "appleCard"
        dark: view.dark
        cardColor: view.cardColor
        accent: ThemeColorService.colorsFor(view.dark).text
        badgeColor: ThemeColorService.colorsFor(view.dark).text
        glyph: AccountGlyphs.glyph("apple")
        iconSize: 25
        title: view.t("account_apple_title")
        subtitle: view.t("account_apple_subtitle")
        badge: view.t("account_apple_badge")
        busy: view.pageState.appleBusy
        onClicked: view.pageState.signInApple(false)
    }
    DetectedAccountsPanel {
        dark: view.dark
        textColor: view.textColor
        secondaryColor: view.secondaryColor
        onActionRequested: view.pageState.signInGoogle(false)
    }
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
    Label {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: view.t("account_privacy_notice")
        font.pixelSize: 12
        color: view.secondaryColor
    }
}
