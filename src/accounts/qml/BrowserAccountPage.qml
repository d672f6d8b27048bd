// Not bound: Qt 6.4 refuses to let a Loader make a bound inline component ("outside its creation
// context"), and the two bodies and the restore sheet are made that way.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Platform
import Corvane.Ui

// The account screen: the signed-in view for a Google or Apple account or an anonymous one with its
// code, else the sign-in view. It follows every change of the account service.
Page {
    id: page

    readonly property bool dark: Material.theme === Material.Dark
    readonly property color textColor: Material.foreground
    readonly property color secondaryColor: ThemeColorService.faded(page.textColor, 0.6)
    readonly property color accent: ThemeColorService.accent
    // The state, for tests.
    readonly property alias pageState: bap

    function t(key) { return Catalog.text("account", key) }
    function close() {
        if (page.StackView.view && page.StackView.view.currentItem === page)
            page.StackView.view.pop()
    }
    // A fresh sheet each time: its code, flag and error last as long as it is open.
    function openRestoreSheet() {
        const sheet = restoreSheetComponent.createObject(page)
        sheet.closed.connect(sheet.destroy)
        sheet.open()
    }

    objectName: "browserAccountPage"

    BrowserAccountPageState {
        id: bap
        onMessageRequested: (text, durationMs) => MessageBars.show(text, durationMs)
        onCloseRequested: page.close()
        onPopToRootRequested: if (page.StackView.view) page.StackView.view.pop(null)
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "accountBack"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: page.textColor }
                onClicked: page.close()
            }
            Label {
                Layout.fillWidth: true
                text: page.t("account_title")
                font.bold: true
                font.pixelSize: 18
            }
        }
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: centered.height + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}
        CenteredContent {
            id: centered
            x: 16
            y: 16
            width: scroll.width - 32
            height: body.item ? body.item.implicitHeight : 0
            maxWidth: 860
            Loader {
                id: body
                objectName: "accountBody"
                width: bap.showsSignedInView ? parent.width : Math.min(parent.width, 460)
                anchors.horizontalCenter: parent.horizontalCenter
                sourceComponent: bap.showsSignedInView ? signedIn : signIn
            }
        }
    }

    Component {
        id: signedIn
        SignedInView {
            pageState: bap
            dark: page.dark
            textColor: page.textColor
            secondaryColor: page.secondaryColor
            accent: page.accent
            onSwitcherRequested: switcher.open()
            onAddAccountRequested: addChooser.open()
            onRestoreRequested: page.openRestoreSheet()
            onSignOutRequested: signOutDialog.open()
            onDeleteRequested: deleteDialog.open()
        }
    }
    Component {
        id: signIn
        SignInView {
            pageState: bap
            dark: page.dark
            textColor: page.textColor
            secondaryColor: page.secondaryColor
            accent: page.accent
            onAnonymousSetupRequested: if (page.StackView.view) page.StackView.view.push("qrc:/Corvane/Accounts/qml/AnonSetupPage.qml", {})
            onRestoreRequested: page.openRestoreSheet()
            onDeleteRequested: deleteDialog.open()
        }
    }

    AccountSwitcher {
        id: switcher
        dark: page.dark
    }
    AddAccountChooser {
        id: addChooser
        dark: page.dark
    }
    Component {
        id: restoreSheetComponent
        RestoreSheet {
            dark: page.dark
            textColor: page.textColor
            secondaryColor: page.secondaryColor
            accent: page.accent
            onRestoredSession: MessageBars.show(page.t("account_restore_success"), 3000)
        }
    }
    ConfirmDialog {
        id: signOutDialog
        objectName: "signOutDialog"
        title: page.t("account_signout_title")
        message: page.t("account_signout_message")
        cancelText: page.t("account_cancel")
        confirmText: page.t("account_signout_button")
        accent: page.accent
        onConfirmed: bap.signOut()
    }
    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: Catalog.text("ios_account", "account_delete_data_title")
        message: Catalog.text("ios_account", "account_delete_data_message")
        cancelText: page.t("account_cancel")
        confirmText: Catalog.text("ios_account", "account_delete_data_confirm")
        accent: page.accent
        onConfirmed: bap.deleteAllData()
    }
}
