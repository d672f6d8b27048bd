pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The browser menu's account tile: a progress ring while an account operation runs, the sign-in
// row while nobody is signed in, else who is signed in with the account switcher, the account page
// and signing out.
Rectangle {
    id: tile
    objectName: "accountTile"
    property bool dark: false
    readonly property var theme: tile.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property alias tileState: tileState
    readonly property color primary: tile.theme.text
    readonly property color secondary: tile.theme.textSecondary
    readonly property color accent: ThemeColorService.accent
    // The menu closes when the tile opens the account page.
    signal closeMenuRequested()

    function t(key) { return Catalog.text("browser_ui", key) }

    AccountTileState {
        id: tileState
        onCloseMenuRequested: tile.closeMenuRequested()
    }

    Layout.fillWidth: true
    Layout.leftMargin: 14
    Layout.rightMargin: 14
    Layout.topMargin: 6
    Layout.bottomMargin: 6
    implicitHeight: content.implicitHeight + 24
    radius: 14
    color: tile.theme.card
    border.color: tile.theme.overlay

    Item {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        implicitHeight: tileState.view === AccountTileState.Busy ? 42
                        : tileState.view === AccountTileState.SignedOut ? signedOut.implicitHeight : signedIn.implicitHeight

        BusyIndicator {
            objectName: "accountTileBusy"
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: tileState.view === AccountTileState.Busy
            running: visible
        }

        // Signed out: the whole row opens the account page.
        RowLayout {
            id: signedOut
            objectName: "accountTileSignedOut"
            anchors.left: parent.left
            anchors.right: parent.right
            visible: tileState.view === AccountTileState.SignedOut
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 42
                Layout.preferredHeight: 42
                radius: 21
                color: tile.theme.chip
                GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.account; size: 28; color: tile.secondary }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: tile.t("sign_in_to_corvane")
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    font.pixelSize: 14
                    color: tile.primary
                    elide: Text.ElideRight
                }
                // On a second line where the language's words are long, rather than cut off.
                Label {
                    objectName: "accountTileSyncHint"
                    Layout.fillWidth: true
                    text: tile.t("sync_bookmarks_history")
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: tile.secondary
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                objectName: "accountTileSignInPill"
                Layout.preferredWidth: pill.implicitWidth + 20
                Layout.preferredHeight: 28
                radius: 14
                color: ThemeColorService.accentFill
                Label {
                    id: pill
                    anchors.centerIn: parent
                    text: tile.t("sign_in")
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 12
                    color: ThemeColorService.onAccent
                }
            }
        }
        MouseArea {
            objectName: "accountTileSignInRow"
            anchors.fill: signedOut
            visible: signedOut.visible
            cursorShape: Qt.PointingHandCursor
            onClicked: tileState.openAccountPage()
        }

        // Signed in: avatar (the switcher), name, e-mail or restore code, status, and an action.
        RowLayout {
            id: signedIn
            objectName: "accountTileSignedIn"
            anchors.left: parent.left
            anchors.right: parent.right
            visible: tileState.view === AccountTileState.SignedIn
            spacing: 12
            BrowserAvatarWidget {
                objectName: "accountTileAvatar"
                size: 42
                TapHandler { onTapped: switcher.open() }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "accountTileName"
                    Layout.fillWidth: true
                    text: tileState.name
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    font.pixelSize: 14
                    color: tile.primary
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "accountTileEmail"
                    Layout.fillWidth: true
                    visible: tileState.email !== ""
                    text: tileState.email
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: tile.secondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Row {
                    visible: tileState.restoreCode !== ""
                    spacing: 4
                    GlyphIcon { glyph: PlatformGlyphs.shield; size: 13; color: tileState.statusColor }
                    Label {
                        objectName: "accountTileCode"
                        text: tileState.restoreCode
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        font.letterSpacing: 2
                        font.pixelSize: 12
                        color: tileState.statusColor
                    }
                }
                Rectangle {
                    Layout.preferredWidth: status.implicitWidth + 20
                    Layout.preferredHeight: 20
                    radius: 10
                    color: Qt.alpha(tileState.statusColor, 0.15)
                    Row {
                        id: status
                        anchors.centerIn: parent
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: tileState.statusColor
                        }
                        Label {
                            objectName: "accountTileStatus"
                            text: Catalog.text("account", tileState.anonymous ? "account_status_anonymous" : "account_status_synced")
                            font.pixelSize: 11
                            color: tileState.statusColor
                        }
                    }
                }
            }
            Button {
                objectName: "accountTileAction"
                flat: true
                text: tile.t(tileState.anonymous ? "manage" : "sign_out")
                contentItem: Label {
                    text: parent.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: tile.secondary
                }
                onClicked: {
                    if (tileState.anonymous)
                        tileState.openAccountPage()
                    else
                        signOutDialog.open()
                }
            }
        }
    }

    AccountSwitcher {
        id: switcher
        dark: tile.dark
    }

    // Only "Sign out" signs out; the menu stays open.
    Dialog {
        id: signOutDialog
        objectName: "accountSignOutDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: tile.t("sign_out_title")
        Label {
            text: tile.t("sign_out_sync_paused")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            DialogButton {
                objectName: "accountSignOutCancel"
                text: tile.t("cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            DialogButton {
                objectName: "accountSignOutConfirm"
                text: tile.t("sign_out")
                contentItem: Label {
                    text: parent.text
                    textFormat: Text.PlainText
                    color: tile.accent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: tileState.signOut()
    }
}
