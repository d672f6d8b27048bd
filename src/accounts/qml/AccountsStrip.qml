pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The remembered accounts as chips (the current one ringed and checked) and an add chip.
Flow {
    id: strip

    property bool dark: false
    property color textColor: ScreenTheme.colors.text
    property color accent: ScreenTheme.colors.accountAccent
    signal switchRequested(string uid)
    signal addRequested()

    Layout.fillWidth: true
    padding: 14
    spacing: 16

    Repeater {
        model: BrowserAccountService.accounts
        delegate: AbstractButton {
            id: chip
            required property var modelData
            readonly property bool current: chip.modelData.uid === BrowserAccountService.currentUid
            objectName: "accountChip"
            width: 72
            implicitHeight: column.implicitHeight
            onClicked: if (!chip.current) strip.switchRequested(chip.modelData.uid)
            contentItem: Column {
                id: column
                spacing: 6
                Item {
                    width: 72
                    height: 62
                    Rectangle {
                        anchors.centerIn: parent
                        width: 60
                        height: 60
                        radius: 30
                        color: "transparent"
                        border.width: chip.current ? 2 : 1
                        border.color: chip.current ? strip.accent : ScreenTheme.colors.textSecondary
                    }
                    ProfileAvatar {
                        anchors.centerIn: parent
                        profile: chip.modelData
                        size: 54
                    }
                    Rectangle {
                        visible: chip.current
                        x: 50
                        y: 42
                        width: 18
                        height: 18
                        radius: 9
                        color: strip.accent
                        GlyphIcon {
                            anchors.centerIn: parent
                            glyph: PlatformGlyphs.check
                            size: 13
                            color: ThemeColorService.textOn(strip.accent)
                        }
                    }
                }
                Label {
                    width: 72
                    horizontalAlignment: Text.AlignHCenter
                    text: chip.modelData.label
                    elide: Text.ElideRight
                    font.bold: chip.current
                    font.pixelSize: 12
                    color: strip.textColor
                    textFormat: Text.PlainText
                }
            }
        }
    }
    AbstractButton {
        objectName: "addChip"
        width: 72
        implicitHeight: addColumn.implicitHeight
        onClicked: strip.addRequested()
        contentItem: Column {
            id: addColumn
            spacing: 6
            Rectangle {
                x: 7
                width: 58
                height: 58
                radius: 29
                color: ThemeColorService.colorsFor(strip.dark).chip
                GlyphIcon {
                    anchors.centerIn: parent
                    glyph: PlatformGlyphs.add
                    size: 26
                    color: strip.accent
                }
            }
            Label {
                width: 72
                horizontalAlignment: Text.AlignHCenter
                text: Catalog.text("account", "account_switch_add_short")
                font.pixelSize: 12
                color: strip.textColor
            }
        }
    }
}
