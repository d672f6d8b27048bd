pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui
import Corvane.Downloadsui

// The storage manager: the browser's data in five categories, each with its size and a Clear, the
// total, and the "Auto-clean on exit" switch.
Page {
    id: page
    objectName: "storageManagerPage"

    readonly property alias managerState: managerState
    readonly property color accent: ThemeColorService.accent
    signal closeRequested()

    function t(key) { return Catalog.text("settings", key) }

    StorageManagerPageState {
        id: managerState
        onMessageRequested: text => { MessageBars.dismiss(); MessageBars.show(text, 2000) }
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { onClicked: page.closeRequested(); contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: ScreenTheme.colors.onTopBar } }
            Label { Layout.fillWidth: true; text: page.t("storage_manager_title"); font.bold: true; font.pixelSize: 18 }
        }
    }

    BusyIndicator { anchors.centerIn: parent; running: managerState.isLoading; visible: running }

    // A column in a flickable rather than a list view with a header: a list view's header and
    // footer components are never created in a file whose components are bound.
    Flickable {
        id: list
        objectName: "storageList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: autoClean.top
        anchors.margins: 12
        clip: true
        visible: !managerState.isLoading
        contentHeight: column.implicitHeight
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            width: list.width
            spacing: 8
            Rectangle {
                objectName: "totalCard"
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                radius: 16
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: ThemeColorService.accentFill }
                    GradientStop { position: 1; color: ThemeColorService.accentDark }
                }
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    Label { text: page.t("storage_total_title"); color: ThemeColorService.onAccent }
                    Label { objectName: "totalText"; text: managerState.totalText; color: ThemeColorService.onAccent; font.bold: true; font.pixelSize: 26 }
                }
            }
            Repeater {
                model: managerState.categories
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    Layout.preferredHeight: 84
                    radius: 12
                    color: ThemeColorService.faded(page.accent, 0.06)
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            RowLayout {
                                Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: page.t(tile.modelData.labelKey); font.bold: true }
                                Label { textFormat: Text.PlainText; objectName: "size_" + tile.modelData.labelKey; text: tile.modelData.size }
                            }
                            Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: page.t(tile.modelData.descKey); opacity: 0.7; wrapMode: Text.Wrap; font.pixelSize: 12 }
                        }
                        Button {
                            objectName: "clear_" + tile.modelData.labelKey
                            flat: true
                            text: page.t("storage_clear_action")
                            onClicked: managerState.clear(tile.index)
                        }
                    }
                }
            }
        }
    }
    SwitchDelegate {
        id: autoClean
        objectName: "autoCleanSwitch"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !managerState.isLoading
        text: page.t("storage_auto_clean_title") + "\n" + page.t("storage_auto_clean_desc")
        checked: managerState.autoCleanOnExit
        onToggled: managerState.autoCleanOnExit = checked
    }
}
