pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Navigation
import Corvane.Ui

// An action of the switcher or the add-account chooser: icon and label in the row's colour.
ItemDelegate {
    id: row

    property var glyph
    property string label
    property color rowColor: ScreenTheme.colors.text

    Layout.fillWidth: true
    contentItem: RowLayout {
        spacing: 14
        GlyphIcon {
            glyph: row.glyph
            size: 22
            color: ThemeColorService.faded(row.rowColor, 0.85)
        }
        Label {
            Layout.fillWidth: true
            text: row.label
            color: row.rowColor
            textFormat: Text.PlainText
        }
    }
}
