pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Library
import Corvane.Ui

// The now-playing bar of the screens outside the full player: artwork, title and artist,
// play/pause, skip-next, close and a thin progress line. A tap opens the full player on the
// playing queue, a horizontal swipe over the titles steps through the queue, a swipe down
// dismisses it. In the main navigation it only reserves the anchor slot of the home pill.
Item {
    id: mini
    objectName: "miniPlayer"
    property bool hasBarBelow: true
    property bool inMainNavigation: false
    property bool anchorOnly: false
    property bool dark: true
    property real bottomInset: 0
    readonly property alias barState: now
    readonly property color foreground: ThemeColorService.colorsFor(mini.dark).text
    readonly property color muted: ThemeColorService.faded(mini.foreground, 0.6)

    MiniPlayerState {
        id: now
        inMainNavigation: mini.inMainNavigation
    }

    implicitHeight: now.shown ? (mini.anchorOnly ? 96 : bar.implicitHeight) : 0
    height: implicitHeight
    clip: true
    opacity: now.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 220; easing.type: now.shown ? Easing.OutQuad : Easing.InQuad } }

    // As the anchor-only slot, the player itself is what the home pill follows.
    readonly property bool isAnchor: mini.anchorOnly && now.shown
    onIsAnchorChanged: mini.isAnchor ? MiniPlayerLink.anchor = mini : MiniPlayerLink.releaseAnchor(mini)
    Component.onCompleted: if (mini.isAnchor) MiniPlayerLink.anchor = mini
    Component.onDestruction: MiniPlayerLink.releaseAnchor(mini)

    Item {
        id: bar
        visible: !mini.anchorOnly && now.shown
        width: parent.width
        implicitHeight: 58 + 6 + (mini.hasBarBelow ? 0 : mini.bottomInset)

        Rectangle {
            id: card
            objectName: "miniPlayerCard"
            x: 8
            width: parent.width - 16
            height: 58
            radius: 12
            color: ThemeColorService.colorsFor(mini.dark).card
            border.color: mini.dark ? "transparent" : ScreenTheme.lightColors.hairline

            // Tap: the full player; long press too; a drag down beyond 40 % dismisses.
            MouseArea {
                id: cardArea
                anchors.fill: parent
                drag.target: card
                drag.axis: Drag.YAxis
                drag.minimumY: 0
                drag.maximumY: card.height
                onClicked: now.openFullPlayer()
                onPressAndHold: now.openFullPlayer()
                onReleased: {
                    if (card.y > card.height * 0.4)
                        now.dismiss()
                    card.y = 0
                }
            }

            RowLayout {
                anchors.fill: parent
                anchors.bottomMargin: 4
                spacing: 0
                Item { implicitWidth: 8 }
                MiniArtwork {
                    source: now.artSource
                    dark: mini.dark
                    busy: now.busy
                }
                Item { implicitWidth: 10 }
                // The titles; a horizontal swipe steps through the queue.
                Item {
                    id: titles
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        Label {
                            objectName: "miniPlayerTitle"
                            width: parent.width
                            text: now.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: mini.foreground
                        }
                        Label {
                            objectName: "miniPlayerArtist"
                            width: parent.width
                            visible: now.artist.length > 0
                            text: now.artist
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 12
                            color: mini.muted
                        }
                    }
                    DragHandler {
                        id: swipe
                        target: null
                        xAxis.enabled: true
                        yAxis.enabled: false
                        property real velocity: 0
                        onCentroidChanged: if (swipe.active) swipe.velocity = swipe.centroid.velocity.x
                        onActiveChanged: if (!swipe.active) now.finishSwipe(swipe.translation.x, swipe.velocity)
                    }
                }
                Item { implicitWidth: 4 }
                Item {
                    implicitWidth: 40
                    implicitHeight: 40
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: now.busy
                        running: now.busy
                        width: 20
                        height: 20
                    }
                    CtrlBtn {
                        objectName: "miniPlayPause"
                        anchors.centerIn: parent
                        visible: !now.busy
                        codePoint: now.playing ? 0xe034 : 0xe037 // pause, play_arrow
                        size: 28
                        color: mini.foreground
                        onTapped: now.togglePlayPause()
                    }
                }
                CtrlBtn {
                    objectName: "miniSkipNext"
                    codePoint: 0xe044 // skip_next
                    size: 26
                    active: now.canNext
                    color: now.canNext ? mini.foreground : ThemeColorService.faded(mini.muted, 0.45)
                    onTapped: now.next()
                }
                CtrlBtn {
                    objectName: "miniClose"
                    codePoint: 0xe5cd // close
                    size: 20
                    color: mini.muted
                    onTapped: now.close()
                }
                Item { implicitWidth: 4 }
            }

            // The progress line.
            Rectangle {
                objectName: "miniProgress"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.bottomMargin: 5
                height: 2
                radius: 1
                color: ThemeColorService.colorsFor(mini.dark).inactiveMark
                Rectangle {
                    width: parent.width * now.progress
                    height: parent.height
                    radius: 1
                    color: mini.foreground
                }
            }
        }
    }
}
