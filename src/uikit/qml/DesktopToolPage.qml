pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui

// Opens a tool screen as a dialog-sized panel on windows of at least 760 by 520, else as a full
// page; "Open full page" moves it to a full page. open() shows it; done(result) reports the result.
Item {
    id: tool

    required property Component page
    property real maxWidth: 720
    property real maxHeight: 760
    signal done(var result)

    function open() {
        const size = Responsive.toolPageSize(Window.width, Window.height, tool.maxWidth, tool.maxHeight)
        if (size.width > 0) {
            dialog.width = size.width
            dialog.height = size.height
            dialog.open()
        } else {
            tool.openFullPage()
        }
    }

    function openFullPage() {
        AppNavigator.push(tool.page, {})
    }

    Popup {
        id: dialog
        objectName: "desktop_tool_window"
        parent: Overlay.overlay
        modal: true
        focus: true
        padding: 0
        x: (parent ? parent.width - width : 0) / 2
        y: (parent ? parent.height - height : 0) / 2
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        background: Rectangle { radius: 22; color: ScreenTheme.colors.card }

        contentItem: Item {
            clip: true
            Loader {
                id: pageLoader
                objectName: "toolPanel"
                anchors.fill: parent
                sourceComponent: dialog.visible ? tool.page : null
            }
            RoundButton {
                objectName: "openFullPage"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                text: "⤢"
                ToolTip.visible: hovered
                ToolTip.text: Catalog.text("browser_extra", "tool_open_full_page")
                onClicked: {
                    dialog.close()
                    tool.openFullPage()
                }
            }
        }
    }
}
