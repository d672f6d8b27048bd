pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The hub's search field and, while it holds a query, the panel of results (or the "nothing
// found" row); a tapped result is selected(id).
ColumnLayout {
    id: box
    property bool dark: false
    property color cardColor: ScreenTheme.colors.card
    property string query
    property bool hasQuery: false
    property var results: []
    signal edited(string text)
    signal cleared()
    signal selected(string entryId)

    readonly property color accent: ThemeColorService.accent
    function searchText(key) { return Catalog.text("settings_search", key) }

    Layout.fillWidth: true
    spacing: 10

    IconTextField {
        id: field
        objectName: "settingsSearchField"
        Layout.fillWidth: true
        text: box.query
        placeholderText: box.searchText("hint")
        Accessible.name: box.searchText("hint")
        font.pixelSize: 14
        // The search icon sits at the start and the clear button at the end.
        startPadding: 40
        endPadding: clear.visible ? 40 : 12
        color: SettingsKit.primaryText(box.dark)
        placeholderTextColor: SettingsKit.secondaryText(box.dark, SettingsKit.revision)
        inputMethodHints: Qt.ImhNoPredictiveText
        background: Rectangle {
            radius: 14
            color: box.cardColor
            border.width: field.activeFocus ? 1.4 : 0.7
            border.color: field.activeFocus ? box.accent : ThemeColorService.colorsFor(box.dark).cardStroke
        }
        onTextEdited: box.edited(field.text)

        SettingsIcon {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "search_rounded"
            size: 20
            color: SettingsKit.secondaryText(box.dark, SettingsKit.revision)
        }
        ToolButton {
            id: clear
            objectName: "settingsSearchClear"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: box.hasQuery
            ToolTip.visible: hovered
            ToolTip.text: box.searchText("clear")
            Accessible.name: box.searchText("clear")
            contentItem: SettingsIcon { name: "close_rounded"; size: 18; color: SettingsKit.secondaryText(box.dark, SettingsKit.revision) }
            onClicked: box.cleared()
        }
    }

    Rectangle {
        objectName: "settingsSearchResults"
        visible: box.hasQuery
        Layout.fillWidth: true
        implicitHeight: results.implicitHeight
        radius: 14
        color: box.cardColor
        border.width: 0.6
        border.color: ThemeColorService.colorsFor(box.dark).cardStroke

        ColumnLayout {
            id: results
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            RowLayout {
                objectName: "settingsSearchEmpty"
                visible: box.results.length === 0
                Layout.margins: 14
                spacing: 10
                SettingsIcon { name: "search_off_rounded"; size: 20; color: SettingsKit.secondaryText(box.dark, SettingsKit.revision) }
                Label {
                    Layout.fillWidth: true
                    text: box.searchText("empty")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: SettingsKit.secondaryText(box.dark, SettingsKit.revision)
                }
            }

            Repeater {
                model: box.results
                delegate: ColumnLayout {
                    id: resultRow
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0

                    ItemDelegate {
                        focusPolicy: Qt.StrongFocus
                        objectName: "settingsSearchResult"
                        Layout.fillWidth: true
                        horizontalPadding: 12
                        verticalPadding: 10
                        Accessible.name: resultRow.modelData.title
                        background: Item {}
                        onClicked: box.selected(resultRow.modelData.id)
                        contentItem: RowLayout {
                            spacing: 12
                            Rectangle {
                                implicitWidth: 34
                                implicitHeight: 34
                                radius: 10
                                color: SettingsKit.alpha(box.accent, box.dark ? 0.2 : 0.11)
                                SettingsIcon { anchors.centerIn: parent; name: "tune_rounded"; size: 20; color: box.accent }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    text: resultRow.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: SettingsKit.primaryText(box.dark)
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: resultRow.modelData.subtitle
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: SettingsKit.secondaryText(box.dark, SettingsKit.revision)
                                }
                            }
                            SettingsIcon { name: "chevron_right_rounded"; size: 14; color: SettingsKit.chevron(box.dark, SettingsKit.revision) }
                        }
                    }
                    Rectangle {
                        visible: resultRow.index < box.results.length - 1
                        Layout.fillWidth: true
                        Layout.leftMargin: 60
                        implicitHeight: 0.5
                        color: ThemeColorService.colorsFor(box.dark).hairline
                    }
                }
            }
        }
    }
}
