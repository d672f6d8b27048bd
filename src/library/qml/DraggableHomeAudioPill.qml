pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// The main navigation's floating now-playing pill: "Now Playing", the titles, previous,
// play/pause and next, a seekable progress line, an expand toggle for a second row and a close
// button. It can be dragged about the lower part of the window and flung to either side; its
// layer places it relative to the anchor slot.
Item {
    id: pill
    objectName: "homeAudioPill"
    property bool dark: true
    property color accent: ThemeColorService.accent
    readonly property alias pillState: geometry
    readonly property alias barState: now
    readonly property color foreground: ThemeColorService.colorsFor(pill.dark).text
    readonly property color muted: ThemeColorService.faded(pill.foreground, 0.6)
    signal closeRequested()

    function text(key) { return Catalog.text("audio_player", key) }
    function close() { pill.closeRequested() }

    DraggableHomeAudioPillState { id: geometry }
    NowPlayingBarState { id: now }

    // The layer sets the window's size and inset.
    property alias windowWidth: geometry.windowWidth
    property alias windowHeight: geometry.windowHeight
    property alias topInset: geometry.topInset

    width: geometry.pillWidth
    height: geometry.pillHeight
    Behavior on height { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: 22
        color: ThemeColorService.faded(ThemeColorService.colorsFor(pill.dark).card, pill.dark ? 0.96 : 0.97)
        border.color: ThemeColorService.faded(pill.accent, 0.35)
        clip: true

        // A pan anywhere on the pill where no inner control takes it moves the pill.
        DragHandler {
            id: mover
            target: null
            property point last: Qt.point(0, 0)
            property real velocity: 0
            onActiveChanged: {
                if (mover.active) {
                    mover.last = Qt.point(0, 0)
                } else {
                    geometry.finishDrag(mover.velocity)
                }
            }
            onTranslationChanged: {
                if (!mover.active)
                    return
                geometry.drag(mover.translation.x - mover.last.x, mover.translation.y - mover.last.y)
                mover.last = Qt.point(mover.translation.x, mover.translation.y)
                mover.velocity = mover.centroid.velocity.x
            }
        }

        Column {
            anchors.fill: parent
            // The handle strip.
            Item {
                width: parent.width
                height: 17
                HoverHandler { cursorShape: Qt.SizeAllCursor }
                Rectangle {
                    anchors.centerIn: parent
                    width: 38
                    height: 4
                    radius: 2
                    color: ThemeColorService.faded(pill.muted, 0.5)
                }
            }
            // The main row.
            RowLayout {
                width: parent.width - 18
                x: 10
                height: 50
                spacing: 0
                Rectangle {
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: 12
                    color: "transparent"
                    border.color: pill.accent
                    border.width: 1.5
                    MiniArtwork {
                        anchors.centerIn: parent
                        source: now.artSource
                        dark: pill.dark
                        busy: now.busy
                    }
                }
                Item { implicitWidth: 10 }
                Item {
                    objectName: "pillTitles"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        Label {
                            width: parent.width
                            text: pill.text("now_playing").toUpperCase()
                            font.pixelSize: 10
                            font.weight: Font.ExtraBold
                            font.letterSpacing: 0.9
                            color: pill.accent
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "pillTitle"
                            width: parent.width
                            text: now.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 14
                            font.bold: true
                            color: pill.foreground
                        }
                        Label {
                            objectName: "pillArtist"
                            width: parent.width
                            visible: now.artist.length > 0
                            text: now.artist
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 11
                            color: pill.muted
                        }
                    }
                    TapHandler { onTapped: now.openFullPlayer() }
                }
                CtrlBtn {
                    objectName: "pillPrevious"
                    codePoint: 0xe045 // skip_previous
                    size: 23
                    active: now.canPrevious
                    toolTip: pill.text("previous")
                    color: now.canPrevious ? pill.foreground : ThemeColorService.faded(pill.muted, 0.38)
                    onTapped: now.previous()
                }
                Rectangle {
                    objectName: "pillPlayPause"
                    implicitWidth: 38
                    implicitHeight: 38
                    radius: 19
                    color: ThemeColorService.faded(pill.accent, now.busy ? 0.45 : 1)
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: now.busy
                        running: now.busy
                        width: 17
                        height: 17
                        Material.accent: ThemeColorService.textOn(pill.accent)
                    }
                    PlayerIcon {
                        anchors.centerIn: parent
                        visible: !now.busy
                        codePoint: now.playing ? 0xe034 : 0xe037 // pause, play_arrow
                        size: 24
                        color: ThemeColorService.textOn(pill.accent)
                    }
                    ToolTip.text: pill.text(now.playing ? "pause" : "play")
                    ToolTip.visible: playHover.hovered
                    HoverHandler { id: playHover }
                    TapHandler {
                        enabled: !now.busy
                        onTapped: now.togglePlayPause()
                    }
                }
                CtrlBtn {
                    objectName: "pillNext"
                    codePoint: 0xe044 // skip_next
                    size: 23
                    active: now.canNext
                    toolTip: pill.text("next")
                    color: now.canNext ? pill.foreground : ThemeColorService.faded(pill.muted, 0.38)
                    onTapped: now.next()
                }
                CtrlBtn {
                    objectName: "pillExpand"
                    codePoint: 0xe5ce // expand_less
                    size: 19
                    color: pill.muted
                    toolTip: pill.text(geometry.expanded ? "fewer_controls" : "more_controls")
                    rotation: geometry.expanded ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 220 } }
                    onTapped: geometry.toggleExpanded()
                }
                CtrlBtn {
                    objectName: "pillClose"
                    codePoint: 0xe5cd // close
                    size: 15
                    color: pill.muted
                    onTapped: pill.close()
                }
            }
            // The progress line: a tap or a sideways drag seeks at once.
            Item {
                objectName: "pillProgress"
                x: 12
                width: parent.width - 24
                height: 12
                Accessible.role: Accessible.ProgressBar
                Accessible.name: pill.text("playback_position")
                Accessible.description: Math.round(100 * now.progress) + "%"
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 3
                    radius: 1.5
                    color: ThemeColorService.faded(pill.muted, 0.25)
                    Rectangle {
                        width: parent.width * now.progress
                        height: parent.height
                        radius: 1.5
                        color: pill.accent
                    }
                }
                Rectangle {
                    x: parent.width * now.progress - 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: pill.accent
                }
                MouseArea {
                    anchors.fill: parent
                    preventStealing: true
                    onPressed: mouse => now.seekAt(mouse.x, width)
                    onPositionChanged: mouse => { if (pressed) now.seekAt(mouse.x, width) }
                }
            }
            // The second row.
            RowLayout {
                objectName: "pillExpandedControls"
                width: parent.width
                height: 43
                visible: opacity > 0
                opacity: geometry.expanded ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 180 } }
                Repeater {
                    model: [
                        { name: "pillShuffle", tip: pill.text("shuffle"), icon: 0xe043,
                          colour: now.shuffleEnabled ? pill.accent : pill.muted, on: now.shuffleEnabled },
                        { name: "pillBack10", tip: pill.text("seek_back_10"), icon: 0xe059, colour: pill.foreground, on: false },
                        { name: "pillOpen", tip: pill.text("now_playing"), icon: 0xe03d, colour: pill.foreground, on: false },
                        { name: "pillForward10", tip: pill.text("seek_forward_10"), icon: 0xe056, colour: pill.foreground, on: false },
                        { name: "pillRepeat", tip: pill.text(now.repeatMode === 2 ? "repeat_one" : "repeat"),
                          icon: now.repeatMode === 2 ? 0xe041 : 0xe040,
                          colour: now.repeatMode !== 0 ? pill.accent : pill.muted, on: now.repeatMode !== 0 },
                        { name: "pillHide", tip: pill.text("hide_player"), icon: 0xe5cd, colour: pill.muted, on: false }
                    ]
                    Item {
                        id: action
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: 36
                        Rectangle {
                            anchors.centerIn: parent
                            width: 38
                            height: 36
                            radius: 10
                            color: action.modelData.on ? ThemeColorService.faded(action.modelData.colour, 0.13) : "transparent"
                        }
                        CtrlBtn {
                            objectName: action.modelData.name
                            anchors.centerIn: parent
                            codePoint: action.modelData.icon
                            size: 20
                            color: action.modelData.colour
                            toolTip: action.modelData.tip
                            onTapped: {
                                switch (action.index) {
                                case 0: now.toggleShuffle(); break
                                case 1: now.rewind(); break
                                case 2: now.openFullPlayer(); break
                                case 3: now.fastForward(); break
                                case 4: now.cycleRepeatMode(); break
                                default: pill.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
