pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Library
import Corvane.Ui

// One recent search as a pill: the query runs on a tap, the small cross removes it.
Rectangle {
    id: chip
    objectName: "recentSearchChip"
    property string query: ""
    property bool dark: true
    property color fill: "transparent"
    property color borderColor: "transparent"
    readonly property color foreground: ThemeColorService.colorsFor(chip.dark).text
    readonly property color muted: ThemeColorService.colorsFor(chip.dark).textSecondary
    signal run()
    signal remove()

    implicitWidth: chipRow.implicitWidth + 20
    implicitHeight: 32
    radius: 16
    color: chip.fill
    border.width: 1
    border.color: chip.borderColor
    TapHandler { onTapped: chip.run() }
    Row {
        id: chipRow
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        PlayerIcon {
            anchors.verticalCenter: parent.verticalCenter
            codePoint: 0xe889 // history
            size: 16
            color: chip.muted
        }
        Label {
            objectName: "recentSearchChipText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 180)
            text: chip.query
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: chip.foreground
        }
        Rectangle {
            objectName: "recentSearchChipRemove"
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 11
            color: removeTap.pressed ? ThemeColorService.faded(chip.foreground, 0.12) : "transparent"
            PlayerIcon {
                anchors.centerIn: parent
                codePoint: 0xe5cd // close
                size: 14
                color: chip.muted
            }
            TapHandler { id: removeTap; onTapped: chip.remove() }
        }
    }
}
