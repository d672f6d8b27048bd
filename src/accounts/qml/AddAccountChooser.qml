pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The add-account chooser: Google, and Apple where the platform offers it; each closes the
// chooser and starts its sign-in.
ResponsiveBottomSheet {
    id: chooser

    property bool dark: false
    readonly property color textColor: ThemeColorService.colorsFor(chooser.dark).text

    objectName: "addAccountChooser"
    maxWidth: 760
    backgroundColor: "transparent"

    SwitcherCardState { id: switcher }

    Rectangle {
        width: parent.width
        height: column.implicitHeight + 28
        radius: 22
        color: ThemeColorService.colorsFor(chooser.dark).card
        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 8
            spacing: 4
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 40
                height: 4
                radius: 2
                color: ScreenTheme.colors.textSecondary
            }
            Label {
                Layout.margins: 16
                text: Catalog.text("account", "account_switch_add")
                font.pixelSize: 18
                font.bold: true
                color: chooser.textColor
            }
            ActionRow {
                objectName: "chooseGoogle"
                glyph: PlatformGlyphs.account
                label: Catalog.text("account", "account_google_title")
                rowColor: chooser.textColor
                onClicked: {
                    chooser.finish(null)
                    switcher.signInGoogle()
                }
            }
            ActionRow {
                objectName: "chooseApple"
                visible: switcher.offersApple()
                glyph: AccountGlyphs.glyph("apple")
                label: Catalog.text("account", "account_apple_title")
                rowColor: chooser.textColor
                onClicked: {
                    chooser.finish(null)
                    switcher.signInApple()
                }
            }
        }
    }
}
