pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Ui
import Corvane.I18n
import Corvane.Library

// Untimed lyrics as one block of selectable text; it never scrolls by itself.
Flickable {
    id: view
    objectName: "plainLyricsView"
    property string lyrics: ""
    property color accent: ThemeColorService.accent
    property color textColor: ScreenTheme.colors.text
    property color mutedColor: ScreenTheme.colors.textSecondary
    property Component card: null

    clip: true
    leftMargin: 22
    rightMargin: 22
    topMargin: 8
    bottomMargin: 36
    contentWidth: width - 44
    contentHeight: column.height
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        width: view.width - 44
        LyricsBadge {
            label: Catalog.text("audio_player_chrome", "lyrics_plain_badge")
            accent: view.accent
            muted: view.mutedColor
        }
        TextEdit {
            id: words
            objectName: "plainLyricsText"
            width: parent.width
            text: view.lyrics
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            persistentSelection: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: 18
            font.bold: true
            font.letterSpacing: -0.15
            color: view.textColor
            selectionColor: ThemeColorService.faded(view.accent, 0.4)
            // The usual copy and select-all menu ("Copy" is the control's own English text).
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: editMenu.popup()
            }
            FittedMenu {
                id: editMenu
                MenuItem { text: Catalog.text("link_storage", "copy"); enabled: words.selectedText.length > 0; onTriggered: words.copy() }
                MenuItem { text: Catalog.text("audio_player_chrome", "select_all"); onTriggered: words.selectAll() }
            }
        }
        Item { width: 1; height: view.card ? 28 : 0 }
        Loader {
            width: parent.width
            active: view.card !== null
            sourceComponent: view.card
        }
    }
}
