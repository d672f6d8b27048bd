pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// The online search's idle view: the recent searches as pills with a Clear button, then what an
// online search finds.
Flickable {
    id: idle
    objectName: "onlineSearchEmpty"
    property bool dark: true
    property var recentQueries: []
    property color accent: ThemeColorService.accent
    readonly property color foreground: ThemeColorService.colorsFor(idle.dark).text
    readonly property color muted: ThemeColorService.colorsFor(idle.dark).textSecondary
    signal run(string query)
    signal remove(string query)
    signal clear()

    function chrome(key) { return Catalog.text("audio_player_chrome", key) }

    clip: true
    contentHeight: idleColumn.height
    flickableDirection: Flickable.VerticalFlick
    // Dragging the list hands the focus back from the field.
    onMovementStarted: idle.forceActiveFocus()

    Column {
        id: idleColumn
        width: idle.width
        spacing: 12
        Item {
            visible: idle.recentQueries.length > 0
            width: parent.width
            height: 36
            PlayerIcon {
                id: historyGlyph
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                codePoint: 0xe889 // history
                size: 18
                color: idle.muted
            }
            Label {
                anchors.left: historyGlyph.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: idle.chrome("recent_searches")
                font.bold: true
                color: idle.foreground
            }
            ToolButton {
                objectName: "clearRecentSearches"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: idle.chrome("clear_selection")
                onClicked: idle.clear()
            }
        }
        Flow {
            visible: idle.recentQueries.length > 0
            x: 16
            width: parent.width - 32
            spacing: 8
            Repeater {
                model: idle.recentQueries
                RecentSearchChip {
                    required property string modelData
                    query: modelData
                    dark: idle.dark
                    fill: ThemeColorService.faded(idle.accent, 0.10)
                    borderColor: ThemeColorService.faded(idle.accent, 0.30)
                    onRun: idle.run(modelData)
                    onRemove: idle.remove(modelData)
                }
            }
        }
        Rectangle {
            visible: idle.recentQueries.length > 0
            x: 16
            width: parent.width - 32
            height: 1
            color: ThemeColorService.faded(idle.foreground, 0.08)
        }
        Item { width: 1; height: 12 }
        PlayerIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            codePoint: 0xe038 // play_circle
            size: 48
            color: idle.muted
        }
        Label {
            objectName: "onlineSearchEmptyMessage"
            x: 24
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: idle.chrome("online_search_empty")
            color: idle.foreground
        }
        Label {
            objectName: "onlineSearchEmptyHint"
            x: 24
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: idle.chrome("search_music_only_hint")
            font.pixelSize: 12
            color: idle.muted
        }
    }
}
