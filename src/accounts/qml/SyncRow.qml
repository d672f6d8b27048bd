pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// One row of the sync card: icon, label and subtitle, and a switch when it has a handler, else an
// on or off status. The switch keeps its own position, set from the value whenever that changes.
Item {
    id: row

    property var icon
    property string label
    property string subtitle
    property bool value
    property bool hasHandler: false
    property color labelColor: ScreenTheme.colors.text
    property color subtitleColor: ScreenTheme.colors.textSecondary
    property color accent: ScreenTheme.colors.accountAccent
    property bool kept: row.value
    readonly property bool shownOn: row.hasHandler ? row.kept : row.value
    signal changed(bool value)

    onValueChanged: row.kept = row.value
    Layout.fillWidth: true
    implicitHeight: Math.max(58, content.implicitHeight + 16)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        spacing: 14

        GlyphIcon {
            glyph: row.icon
            size: 22
            color: row.shownOn ? row.accent : ScreenTheme.colors.textSecondary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.label
                color: row.labelColor
                font.pixelSize: 15
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Label {
                Layout.fillWidth: true
                text: row.subtitle
                color: row.subtitleColor
                font.pixelSize: 12
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
        }
        Switch {
            objectName: "syncSwitch"
            visible: row.hasHandler
            scale: 0.8
            checked: row.kept
            onToggled: {
                row.kept = checked
                row.changed(checked)
            }
        }
        Row {
            visible: !row.hasHandler
            spacing: 6
            Rectangle {
                visible: row.value
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: ScreenTheme.colors.successText
            }
            Label {
                objectName: "syncStatus"
                text: Catalog.text("account", row.value ? "account_status_on" : "account_status_off")
                color: row.value ? ScreenTheme.colors.successText : row.subtitleColor
                font.pixelSize: 13
                font.bold: row.value
            }
        }
    }
}
