pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Shell
import Corvane.Ui

// Picks the interface language among the 36 the app is translated into; the page's own texts
// follow the highlighted language.
Page {
    id: screen
    objectName: "languageSelection"

    readonly property bool dark: Holders.theme ? Holders.theme.dark : true
    readonly property color accent: ThemeColorService.accent
    // The accent as text: on the page, and on the chosen row's tint laid on its card.
    readonly property color accentOnPage: ThemeColorService.readableOn(screen.accent, SettingsStyle.pageBackground(screen.dark))
    readonly property color chosenGround: Qt.tint(SettingsStyle.cardFill(screen.dark), ThemeColorService.faded(screen.accent, screen.dark ? 0.14 : 0.08))
    readonly property color accentOnChosen: ThemeColorService.readableOn(screen.accent, screen.chosenGround)
    readonly property color textColor: ThemeColorService.colorsFor(screen.dark).text
    readonly property color secondary: OsselColors.textSecondary(screen.dark)

    padding: 0
    background: Rectangle { color: SettingsStyle.pageBackground(screen.dark) }

    LanguageSelectionState {
        id: langState
        onCloseRequested: {
            if (screen.StackView.view && screen.StackView.view.depth > 1)
                screen.StackView.view.pop()
        }
    }

    Component.onCompleted: Qt.callLater(() => langState.highlightCurrent(Holders.localeCode))

    CenteredContent {
        anchors.fill: parent
        maxWidth: 760

        Column {
            id: headerBlock
            anchors.top: parent.top
            width: parent.width
            spacing: 8

            RowLayout {
                width: parent.width
                height: 56
                ToolButton {
                    objectName: "backButton"
                    text: "‹"
                    font.pixelSize: 28
                    enabled: !langState.busy
                    Material.foreground: screen.accentOnPage
                    onClicked: if (screen.StackView.view && screen.StackView.view.depth > 1) screen.StackView.view.pop()
                }
                Text {
                    objectName: "headerText"
                    Layout.fillWidth: true
                    text: langState.headerText
                    color: screen.textColor
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
            }

            Rectangle {
                x: 16
                width: parent.width - 32
                height: 44
                radius: 12
                color: SettingsStyle.cardFill(screen.dark)

                TextField {
                    id: search
                    objectName: "searchField"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: clear.visible ? 40 : 12
                    placeholderText: langState.searchHint
                    placeholderTextColor: screen.secondary
                    color: screen.textColor
                    background: null
                    enabled: !langState.busy
                    onTextChanged: langState.query = search.text
                }
                ToolButton {
                    id: clear
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: langState.query !== ""
                    text: "✕"
                    onClicked: search.text = ""
                }
            }
            Item { width: 1; height: 8 }
        }

        ListView {
            id: list
            objectName: "languageList"
            anchors.top: headerBlock.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            model: langState.model
            clip: true
            boundsBehavior: Flickable.DragAndOvershootBounds

            delegate: ItemDelegate {
                id: row
                required property int index
                required property string code
                required property string name
                required property string nativeName
                required property string flag
                required property bool showNative
                readonly property bool selected: row.code === langState.selected

                x: 16
                width: list.width - 32
                height: 60
                enabled: !langState.busy
                onClicked: langState.pick(row.code)

                background: Rectangle {
                    color: row.selected ? screen.chosenGround : SettingsStyle.cardFill(screen.dark)
                    radius: (row.index === 0 || row.index === list.count - 1) ? 14 : 0
                    Behavior on color { ColorAnimation { duration: 200 } }

                    Rectangle {
                        // The hairline stays clear of the highlighted row and the last one.
                        visible: langState.separatorAfter(row.index, langState.selected)
                        anchors.bottom: parent.bottom
                        x: 16
                        width: parent.width - 16
                        height: 0.5
                        color: ThemeColorService.colorsFor(screen.dark).divider
                    }
                }

                contentItem: RowLayout {
                    spacing: 12
                    Text { text: row.flag; textFormat: Text.PlainText; font.pixelSize: 22 }
                    Column {
                        Layout.fillWidth: true
                        Text {
                            text: row.name
                            textFormat: Text.PlainText
                            color: row.selected ? screen.accentOnChosen : screen.textColor
                            font.pixelSize: 15
                            font.weight: row.selected ? Font.Bold : Font.Medium
                        }
                        Text {
                            visible: row.showNative
                            text: row.nativeName
                            textFormat: Text.PlainText
                            color: screen.secondary
                            font.pixelSize: 13
                        }
                    }
                    Text {
                        visible: row.selected
                        text: "✓"
                        color: screen.accentOnChosen
                        font.pixelSize: 18
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "loadingPill"
        visible: langState.busy
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: pill.implicitWidth + 32
        height: 40
        radius: 20
        color: ThemeColorService.accentFill
        RowLayout {
            id: pill
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator { Layout.preferredWidth: 18; Layout.preferredHeight: 18; running: langState.busy }
            Text { text: langState.loadingText; color: ThemeColorService.onAccent; font.pixelSize: 14 }
        }
    }
}
