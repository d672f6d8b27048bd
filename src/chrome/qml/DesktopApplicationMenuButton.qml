pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation

// The chevron at the start of the tab strip row that opens the application menu; every item hands
// its command id to the page's desktop command handler (commandChosen).
ToolButton {
    id: root
    property color glyphColor: ScreenTheme.colors.textSecondary
    signal commandChosen(string commandId)
    readonly property alias menu: appMenu
    // The menu's entries are made the first time it opens: a page that opens has no use for them
    // before then, and they are a few hundred objects.
    property bool entriesMade: false

    implicitWidth: 38
    implicitHeight: 36
    ToolTip.text: Catalog.text("desktop_menu", "app_menu_tooltip")
    ToolTip.visible: root.hovered && !appMenu.visible
    contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("keyboard_arrow_down"); size: 22; color: root.glyphColor }
    background: Rectangle { radius: 9; color: root.pressed ? ScreenTheme.colors.overlay : "transparent" }
    onClicked: {
        root.entriesMade = true
        appMenu.popup(root, 0, root.height + 4)
    }

    DesktopApplicationMenuState { id: content }

    FittedMenu {
        id: appMenu
        objectName: "desktopApplicationMenu"
        Instantiator {
            model: root.entriesMade ? content.submenus : []
            delegate: FittedMenu {
                id: submenu
                required property var modelData
                title: submenu.modelData.title
                Instantiator {
                    model: submenu.modelData.items
                    delegate: MenuItem {
                        id: entry
                        required property var modelData
                        objectName: entry.modelData.divider ? "" : "appMenu-" + entry.modelData.command
                        enabled: !entry.modelData.divider
                        height: entry.modelData.divider ? 9 : implicitHeight
                        text: entry.modelData.text
                        contentItem: Item {
                            implicitWidth: label.implicitWidth + shortcut.implicitWidth + 32
                            implicitHeight: entry.modelData.divider ? 1 : label.implicitHeight
                            Rectangle {
                                visible: entry.modelData.divider
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                height: 1
                                color: ScreenTheme.colors.divider
                            }
                            Label {
                                id: label
                                textFormat: Text.PlainText
                                visible: !entry.modelData.divider
                                // Anchored, as the shortcut is, so that right to left the two trade
                                // sides instead of meeting on the left.
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.modelData.text
                            }
                            Label {
                                id: shortcut
                                textFormat: Text.PlainText
                                visible: !entry.modelData.divider
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.modelData.shortcut
                                font.pixelSize: 12
                                // The entry's own text colour, which reads on the menu and on a
                                // highlighted row in both themes; the smaller size sets it apart.
                                color: label.color
                            }
                        }
                        onTriggered: root.commandChosen(entry.modelData.command)
                    }
                    onObjectAdded: function(index, object) { submenu.insertItem(index, object) }
                    onObjectRemoved: function(index, object) { submenu.removeItem(object) }
                }
            }
            onObjectAdded: function(index, object) { appMenu.insertMenu(index, object) }
            onObjectRemoved: function(index, object) { appMenu.removeMenu(object) }
        }
    }
}
