pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Corvane.Video
import Corvane.Ui

// The gesture surface over a playing video: a tap, double taps on the thirds, horizontal scrubbing
// with preview frames, a long press for double speed and vertical drags for the volume, with their
// HUDs. The content (the picture and the controls) lies above the surface, so its buttons take
// their own clicks; what they leave falls through to the gestures. While enabled the surface keeps
// its drags (a page view around it does not swipe); disabled, only the tap is left.
Item {
    id: layer
    default property alias content: holder.data
    property alias player: gesture.player
    property alias soundPlayer: gesture.soundPlayer
    property alias gesturesEnabled: gesture.enabled
    property alias videoPath: gesture.videoPath
    property alias topDeadZone: gesture.topDeadZone
    property alias bottomDeadZone: gesture.bottomDeadZone
    readonly property alias gestures: gesture

    signal tapped()
    signal interaction()
    signal togglePlayRequested()
    signal seekRelativeRequested(int offsetMs)
    signal seekToRequested(int positionMs)

    PlayerGestureState {
        id: gesture
        onTapped: layer.tapped()
        onInteraction: layer.interaction()
        onTogglePlayRequested: layer.togglePlayRequested()
        onSeekRelativeRequested: offsetMs => layer.seekRelativeRequested(offsetMs)
        onSeekToRequested: positionMs => layer.seekToRequested(positionMs)
    }

    MouseArea {
        id: surface
        objectName: "gestureSurface"
        anchors.fill: parent
        preventStealing: gesture.enabled
        pressAndHoldInterval: 500
        property point last
        property real startWindowY: 0
        property string axis: ""

        function windowPoint(mouse) { return surface.mapToItem(null, mouse.x, mouse.y) }

        onClicked: gesture.onTap()
        onDoubleClicked: mouse => gesture.onDoubleTap(surface.windowPoint(mouse).x, layer.Window.width)
        onPressAndHold: if (surface.axis === "") gesture.onLongPressStart()
        onPressed: mouse => {
            surface.last = Qt.point(mouse.x, mouse.y)
            surface.startWindowY = surface.windowPoint(mouse).y
            surface.axis = ""
        }
        onPositionChanged: mouse => {
            if (!gesture.enabled)
                return
            const dx = mouse.x - surface.last.x
            const dy = mouse.y - surface.last.y
            if (surface.axis === "") {
                if (Math.abs(dx) < 8 && Math.abs(dy) < 8)
                    return
                surface.axis = Math.abs(dx) >= Math.abs(dy) ? "h" : "v"
                if (surface.axis === "h")
                    gesture.onHorizontalStart(surface.startWindowY, layer.Window.height)
                else
                    gesture.onVerticalStart(surface.startWindowY, layer.Window.height)
            }
            if (surface.axis === "h")
                gesture.onHorizontalUpdate(dx, layer.Window.width)
            else
                gesture.onVerticalUpdate(dy, layer.Window.height)
            surface.last = Qt.point(mouse.x, mouse.y)
        }
        onReleased: {
            if (surface.axis === "h")
                gesture.onHorizontalEnd()
            else if (surface.axis === "v")
                gesture.onVerticalEnd()
            surface.axis = ""
            gesture.onLongPressEnd()
        }
        onCanceled: {
            if (surface.axis === "h")
                gesture.onHorizontalCancel()
            else if (surface.axis === "v")
                gesture.onVerticalEnd()
            surface.axis = ""
            gesture.onLongPressEnd()
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    // The level of a vertical drag; always there, fading in and out.
    HudShell {
        objectName: "levelHud"
        anchors.centerIn: parent
        opacity: gesture.level.hudShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Row {
            spacing: 10
            VideoIcon {
                anchors.verticalCenter: parent.verticalCenter
                size: 22
                codePoint: gesture.level.value <= 0.001 ? 0xe04f : gesture.level.value < 0.5 ? 0xe04d : 0xe050 // volume_off, _down, _up
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 120
                height: 5
                radius: 3
                color: ScreenTheme.colors.videoTrack
                Rectangle { width: parent.width * gesture.level.value; height: parent.height; radius: 3; color: ScreenTheme.colors.onVideo }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: 42
                horizontalAlignment: Text.AlignRight
                text: Math.round(gesture.level.value * 100) + "%"
                color: ScreenTheme.colors.onVideo
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
    }

    // Scrubbing: the preview frame, the distance and the target.
    HudShell {
        objectName: "seekHud"
        anchors.centerIn: parent
        visible: gesture.enabled && gesture.mode === PlayerGestureState.Seek
        Column {
            spacing: 2
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: gesture.scrub.previewSource !== ""
                width: 200
                height: visible ? 112 : 0
                fillMode: Image.PreserveAspectFit
                // The previous frame stays until the next one is decoded.
                cache: false
                source: gesture.scrub.previewSource
            }
            Item { width: 1; height: gesture.scrub.previewSource !== "" ? 8 : 0 }
            Text {
                objectName: "seekDelta"
                anchors.horizontalCenter: parent.horizontalCenter
                text: gesture.scrub.deltaText
                textFormat: Text.PlainText
                color: ScreenTheme.colors.onVideo
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: gesture.scrub.positionText
                textFormat: Text.PlainText
                color: ScreenTheme.colors.onVideoQuiet
                font.pixelSize: 13
            }
        }
    }

    // Double taps on a side: the seconds so far.
    HudShell {
        objectName: "tapSeekHud"
        visible: gesture.enabled && gesture.tapSeek.shown
        anchors.verticalCenter: parent.verticalCenter
        x: gesture.tapSeek.forward ? layer.width - width - 36 : 36
        Row {
            spacing: 6
            VideoIcon {
                anchors.verticalCenter: parent.verticalCenter
                size: 22
                codePoint: gesture.tapSeek.forward ? 0xe01f : 0xe020 // fast_forward, fast_rewind
            }
            Text {
                objectName: "tapSeekText"
                anchors.verticalCenter: parent.verticalCenter
                text: gesture.tapSeek.text
                color: ScreenTheme.colors.onVideo
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
    }

    // The long press: double speed while held.
    HudShell {
        objectName: "boostHud"
        visible: gesture.enabled && gesture.boosting
        anchors.horizontalCenter: parent.horizontalCenter
        y: 84
        Row {
            spacing: 6
            VideoIcon { anchors.verticalCenter: parent.verticalCenter; size: 18; codePoint: 0xe9e4 } // speed
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "2x"
                color: ScreenTheme.colors.onVideo
                font.pixelSize: 15
                font.weight: Font.Bold
            }
        }
    }
}
