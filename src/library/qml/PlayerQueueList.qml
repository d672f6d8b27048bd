pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Library
import Corvane.Ui

// The playing queue as a list: a numbered badge, the title and artist, the playing row marked,
// and a handle that, after a long press, drags the row to another place. A tap asks for the row.
// The queue sheet and the large-screen layout's inline queue both show it.
ListView {
    id: list
    objectName: "playerQueueList"
    required property PlayerQueueModel queue
    property color accent: ThemeColorService.accent
    property color foreground: ScreenTheme.colors.text
    // Second lines and the drag handles: the theme's secondary text, which reads on its grounds.
    property color muted: ScreenTheme.colors.textSecondary
    // What the list is drawn on, for the playing row's accent to be chosen against.
    property color ground: ScreenTheme.colors.card
    // The inline form marks the playing row's badge with a speaker instead of its number.
    property bool inline: false
    signal rowTapped(int row)

    model: list.queue
    clip: true
    interactive: !list.dragging
    property bool dragging: false
    readonly property real rowHeight: 60

    function dropIndex(from, contentY) {
        const over = Math.max(0, Math.min(list.count - 1, Math.floor(contentY / list.rowHeight)))
        // An insertion position counted before the row is taken out.
        return over > from ? over + 1 : over
    }

    delegate: Item {
        id: row
        required property int index
        required property string title
        required property string artist
        required property int position
        required property bool current
        required property string key
        objectName: "queueRow" + row.index
        width: list.width
        height: list.rowHeight
        z: handle.drag.active ? 10 : 0

        // The playing row's accent, moved until it reads on its badge.
        readonly property color accentText: ThemeColorService.readableOn(list.accent, badge.color)

        Rectangle {
            id: card
            width: parent.width
            height: parent.height
            radius: handle.held ? 16 : 10
            scale: handle.held ? 1.02 : 1.0
            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
            color: handle.held ? ThemeColorService.faded(list.foreground, 0.12)
                               : row.current ? ThemeColorService.faded(list.accent, 0.12) : "transparent"

            TapHandler { onTapped: list.rowTapped(row.index) }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 4
                spacing: 12
                Rectangle {
                    id: badge
                    implicitWidth: 34
                    implicitHeight: 34
                    radius: 8
                    // Whole colours laid on the list's ground, so that the badge's text is chosen
                    // against what is drawn behind it.
                    color: row.current ? Qt.tint(Qt.tint(list.ground, ThemeColorService.faded(list.accent, 0.12)), ThemeColorService.faded(list.accent, 0.22))
                                       : Qt.tint(list.ground, ThemeColorService.faded(list.foreground, 0.08))
                    Label {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: !(list.inline && row.current)
                        text: row.position
                        font.bold: true
                        color: row.current ? row.accentText : list.muted
                    }
                    PlayerIcon {
                        anchors.centerIn: parent
                        visible: list.inline && row.current
                        codePoint: 0xe050 // volume_up
                        size: 18
                        color: row.accentText
                    }
                }
                Column {
                    Layout.fillWidth: true
                    Label {
                        objectName: "queueRowTitle"
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.weight: row.current ? Font.Bold : Font.Medium
                        color: list.foreground
                    }
                    Label {
                        width: parent.width
                        visible: row.artist.length > 0
                        text: row.artist
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: list.muted
                    }
                }
                PlayerIcon {
                    objectName: "queueRowPlaying"
                    visible: !list.inline && row.current
                    codePoint: 0xe050 // volume_up
                    size: 18
                    color: row.accentText
                }
                // The drag handle: a long press lifts the row, a drop moves it.
                Item {
                    id: handleBox
                    implicitWidth: 40
                    implicitHeight: 40
                    PlayerIcon {
                        anchors.centerIn: parent
                        codePoint: 0xe25d // drag_handle
                        size: 22
                        color: list.muted
                    }
                    MouseArea {
                        id: handle
                        objectName: "queueRowHandle"
                        anchors.fill: parent
                        property bool held: false
                        drag.target: handle.held ? card : undefined
                        drag.axis: Drag.YAxis
                        preventStealing: handle.held
                        onPressAndHold: { handle.held = true; list.dragging = true }
                        onReleased: {
                            if (handle.held) {
                                const centre = row.y + card.y + card.height / 2
                                const to = list.dropIndex(row.index, centre)
                                card.y = 0
                                handle.held = false
                                list.dragging = false
                                list.queue.move(row.index, to)
                            }
                        }
                        onCanceled: { card.y = 0; handle.held = false; list.dragging = false }
                    }
                }
            }
        }
    }
}
