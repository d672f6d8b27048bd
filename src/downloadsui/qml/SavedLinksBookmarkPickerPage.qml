pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui
import Corvane.Downloadsui

// The choice of browser bookmarks shown among the saved links: a tick per bookmark, the count of
// chosen URLs and Save, which stores the choice and closes the page with true. Leaving it any other
// way drops the changes.
Page {
    id: page
    objectName: "savedLinksBookmarkPickerPage"

    readonly property alias pickerState: pickerState
    readonly property color accent: ThemeColorService.accent

    SavedLinksBookmarkPickerPageState {
        id: pickerState
        onSaved: AppNavigator.closeWithResult(page, true)
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { objectName: "backButton"; onClicked: AppNavigator.pop(); contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: ScreenTheme.colors.onTopBar } }
            Label {
                Layout.fillWidth: true
                text: Catalog.text("links_urls", "choose_bookmarks")
                font.bold: true
                font.pixelSize: 18
            }
        }
    }

    CenteredContent {
        anchors.fill: parent
        maxWidth: 760

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8

            Label {
                objectName: "selectedCount"
                text: Catalog.text("links_urls", "selected_count", {n: pickerState.selectedCount})
                opacity: 0.7
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyIndicator { anchors.centerIn: parent; running: pickerState.isLoading; visible: running }

                ColumnLayout {
                    objectName: "emptyState"
                    anchors.centerIn: parent
                    visible: !pickerState.isLoading && pickerState.shownBookmarks.length === 0
                    Label { Layout.alignment: Qt.AlignHCenter; text: "\u2606"; font.pixelSize: 48 }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: Catalog.text("bookmark", "bm_empty_title")
                        font.bold: true
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: Catalog.text("bookmark", "bm_empty_sub")
                        opacity: 0.7
                    }
                }

                ListView {
                    objectName: "bookmarkList"
                    anchors.fill: parent
                    clip: true
                    spacing: 8
                    visible: !pickerState.isLoading && pickerState.shownBookmarks.length > 0
                    model: pickerState.shownBookmarks
                    delegate: ItemDelegate {
                        id: row
                        focusPolicy: Qt.StrongFocus
                        objectName: "bookmarkRow_" + row.index
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        onClicked: pickerState.toggle(row.modelData.url)
                        contentItem: RowLayout {
                            spacing: 10
                            CheckBox {
                                objectName: "tick"
                                checked: row.modelData.ticked
                                onClicked: pickerState.toggle(row.modelData.url)
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    Layout.fillWidth: true
                                    text: row.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: row.modelData.url
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    opacity: 0.6
                                    font.pixelSize: 11
                                }
                            }
                        }
                    }
                }
            }

            AccentButton {
                id: saveButton
                objectName: "saveButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                text: pickerState.isSaving ? "" : Catalog.text("link_storage", "save_btn")
                onClicked: pickerState.save()
                // Drawn on the fill, in its ink.
                BusyIndicator { anchors.centerIn: parent; width: 20; height: 20; running: pickerState.isSaving; visible: running; Material.accent: saveButton.ink }
            }
        }
    }
}
