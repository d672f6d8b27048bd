pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Accounts
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui

// Opens the account switcher: a popover at the window's top-right corner when its shortest side is
// at least 600, else a bottom sheet. Manage pushes the account page on the app's navigator; add
// opens the add-account chooser.
Item {
    id: opener

    property bool dark: false
    readonly property Item overlay: Overlay.overlay
    readonly property bool usesPopover: opener.overlay ? Responsive.isTablet(opener.overlay.width, opener.overlay.height)
                                                       : false

    function open() {
        if (opener.usesPopover)
            popover.open()
        else
            sheet.open()
    }
    function close() {
        popover.close()
        sheet.close()
    }
    function manage() {
        opener.close()
        AppNavigator.push("qrc:/Corvane/Accounts/qml/BrowserAccountPage.qml", {})
    }
    function addAccount() {
        opener.close()
        chooser.open()
    }

    Popup {
        id: popover
        objectName: "switcherPopover"
        parent: Overlay.overlay
        modal: true
        focus: true
        dim: true
        width: 340
        height: Math.min(popoverCard.implicitHeight + 4, parent ? parent.height * 0.8 : 600)
        x: parent ? parent.width - width - 12 : 0
        y: Insets.top + 8
        padding: 0
        transformOrigin: Item.TopRight
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 160; easing.type: Easing.OutCubic }
        }
        background: Rectangle {
            radius: 18
            color: ThemeColorService.colorsFor(opener.dark).card
            border.width: 1
            border.color: ThemeColorService.colorsFor(opener.dark).cardStroke
        }
        contentItem: Flickable {
            Accessible.name: Catalog.text("account", "account_switcher_title")
            contentHeight: popoverCard.implicitHeight
            clip: true
            SwitcherCard {
                id: popoverCard
                width: parent.width
                popover: true
                dark: opener.dark
                onCloseRequested: popover.close()
                onManageRequested: opener.manage()
                onAddRequested: opener.addAccount()
            }
        }
    }

    ResponsiveBottomSheet {
        id: sheet
        objectName: "switcherSheet"
        backgroundColor: ThemeColorService.colorsFor(opener.dark).card
        SwitcherCard {
            width: parent.width
            popover: false
            dark: opener.dark
            onCloseRequested: sheet.close()
            onManageRequested: opener.manage()
            onAddRequested: opener.addAccount()
        }
    }

    AddAccountChooser {
        id: chooser
        dark: opener.dark
    }
}
