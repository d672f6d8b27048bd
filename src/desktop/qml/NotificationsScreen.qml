pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Desktop
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui

// The in-app notification list: newest first, unread ones in bold; a tap opens one, a swipe
// towards the start edge deletes it with an undo, and the list can be marked read or cleared.
Page {
    id: page
    objectName: "notificationsScreen"

    readonly property alias state: screen
    property int undoBarId: 0
    function b(key) { return Catalog.text("browser_extra", key) }
    function close() {
        if (page.StackView.view && page.StackView.view.currentItem === page)
            page.StackView.view.pop()
    }

    NotificationsScreenState { id: screen }

    Connections {
        target: MessageBars
        function onActionTriggered(id) {
            if (id === page.undoBarId)
                screen.undoDelete()
        }
        function onClosed(id, reason) {
            if (id === page.undoBarId && reason !== MessageBars.Action) {
                page.undoBarId = 0
                screen.forgetDeleted()
            }
        }
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: page.Material.foreground }
                onClicked: page.close()
            }
            Label {
                objectName: "notificationsTitle"
                text: page.b("notifications_title")
                font.bold: true
                font.pixelSize: 18
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "markAllReadButton"
                visible: screen.unreadCount > 0
                contentItem: GlyphIcon { glyph: PlatformGlyphs.check; size: 22; color: page.Material.foreground }
                ToolTip.visible: hovered
                ToolTip.text: page.b("notifications_mark_all_read")
                onClicked: screen.markAllAsRead()
            }
            ToolButton {
                objectName: "clearAllButton"
                enabled: !screen.empty
                contentItem: GlyphIcon { glyph: PlatformGlyphs.deleteGlyph; size: 22; color: page.Material.foreground }
                ToolTip.visible: hovered
                ToolTip.text: page.b("notifications_clear_all")
                onClicked: clearDialog.open()
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: screen.loading
        visible: screen.loading
    }

    ColumnLayout {
        objectName: "emptyState"
        anchors.centerIn: parent
        visible: !screen.loading && screen.empty
        spacing: 12
        GlyphIcon {
            glyph: PlatformGlyphs.notifications
            size: 80
            color: ScreenTheme.colors.textSecondary
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: page.b("notifications_empty")
            font.pixelSize: 18
            color: ScreenTheme.colors.textSecondary
            Layout.alignment: Qt.AlignHCenter
        }
    }

    ListView {
        id: list
        objectName: "notificationList"
        visible: !screen.loading && !screen.empty
        width: Math.min(parent.width, 760)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        clip: true
        spacing: 4
        topMargin: 8
        bottomMargin: 8
        model: screen.items
        delegate: SwipeDelegate {
            id: row
            required property int index
            required property string notificationId
            required property string title
            required property string message
            required property string time
            required property bool isRead
            required property string typeIcon
            required property string colour
            objectName: "notification_" + row.index
            width: ListView.view.width
            leftPadding: 12
            rightPadding: 12
            onClicked: screen.open(row.index)
            // Only a swipe from the end edge towards the start edge deletes.
            swipe.right: Rectangle {
                width: row.width
                height: row.height
                color: ThemeColorService.destructive
                GlyphIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: PlatformGlyphs.deleteGlyph
                    size: 24
                    color: ThemeColorService.textOn(ThemeColorService.destructive)
                }
            }
            swipe.onCompleted: {
                screen.swipeDeleted(row.index)
                MessageBars.dismiss()
                page.undoBarId = MessageBars.show(page.b("notifications_deleted_toast"), 4000, Catalog.text("browser_extra", "common_undo_caps"))
            }
            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    width: 40
                    height: 40
                    radius: 20
                    color: Qt.alpha(row.colour, 0.2)
                    Layout.alignment: Qt.AlignTop
                    GlyphIcon {
                        anchors.centerIn: parent
                        glyph: PlatformGlyphs[row.typeIcon]
                        size: 20
                        color: row.colour
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "title"
                        text: row.title
                        textFormat: Text.PlainText
                        font.weight: row.isRead ? Font.Normal : Font.Bold
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Label {
                        text: row.message
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        opacity: 0.8
                        Layout.fillWidth: true
                    }
                    Label {
                        text: row.time
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: ScreenTheme.colors.textSecondary
                    }
                }
            }
        }
    }

    Dialog {
        id: clearDialog
        objectName: "clearDialog"
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.b("notifications_clear_confirm_title")
        Label { text: Catalog.text("browser_extra", "common_action_irreversible"); wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            DialogButton {
                objectName: "clearCancel"
                text: Catalog.text("browser_extra", "common_cancel_caps")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            DialogButton {
                objectName: "clearConfirm"
                text: page.b("notifications_clear_confirm_action")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: screen.clearAll()
    }
}
