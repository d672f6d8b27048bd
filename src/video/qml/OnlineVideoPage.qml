pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Window
import Corvane.I18n
import Corvane.Ui
import Corvane.Video

// The online video page, pushed by the media viewer with its state as "online": the picture in
// the gesture layer, the loader, the error panel with Retry, the captions, the app bar (back,
// title, quality chip, overflow menu) and the control bar (jumps, play, speed, download), the lock.
Page {
    id: page
    objectName: "onlineVideoPage"

    required property OnlineVideoPageState online
    readonly property VideoPlayer player: page.online.player
    readonly property color accent: ThemeColorService.accent
    readonly property bool barsShown: page.online.controlsVisible && !page.online.locked

    function t(key) { return Catalog.text("media_player", key) }

    Connections {
        target: page.online
        function onCloseRequested() {
            if (page.StackView.view && page.StackView.view.currentItem === page)
                page.StackView.view.pop()
        }
    }

    // The window's shape puts the page into landscape mode and out of it (auto-rotate).
    Component.onCompleted: Qt.callLater(() => page.online.maybeAutoRotate(page.Window.width, page.Window.height))
    Connections {
        target: page.Window.window
        function onWidthChanged() { page.online.maybeAutoRotate(page.Window.width, page.Window.height) }
        function onHeightChanged() { page.online.maybeAutoRotate(page.Window.width, page.Window.height) }
    }

    focus: true
    Keys.onEscapePressed: page.online.closeOnlinePlayer()
    Keys.onBackPressed: page.online.closeOnlinePlayer()
    background: Rectangle { color: ScreenTheme.colors.videoGround }

    PlayerGestureLayer {
        id: gestures
        objectName: "onlineGestureLayer"
        anchors.fill: parent
        player: page.player
        soundPlayer: page.online.soundPlayer
        gesturesEnabled: !page.online.locked
        topDeadZone: 72
        bottomDeadZone: 132
        onTapped: page.online.handleTap()
        onInteraction: page.online.showControls()
        onTogglePlayRequested: page.online.togglePlay()
        onSeekRelativeRequested: offsetMs => page.online.seekRelative(offsetMs)
        onSeekToRequested: positionMs => page.online.seekTo(positionMs)

        VideoPicture {
            anchors.fill: parent
            visible: !!page.player && page.player.initialized
            player: page.player
            mode: page.online.aspectMode
        }
        BusyIndicator {
            objectName: "onlineLoader"
            anchors.centerIn: parent
            visible: page.online.switchingStream || (!page.online.playbackError && (!page.player || !page.player.initialized || page.player.buffering))
            running: visible
            Material.accent: ScreenTheme.colors.onVideo
        }
        Rectangle {
            objectName: "onlineErrorPanel"
            anchors.fill: parent
            visible: page.online.playbackError && !page.online.switchingStream
            color: ScreenTheme.colors.videoScrim
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 12
                VideoIcon { Layout.alignment: Qt.AlignHCenter; codePoint: 0xe000; size: 48; color: ScreenTheme.colors.videoError } // error
                Label { Layout.alignment: Qt.AlignHCenter; text: page.t("online_play_error"); color: ScreenTheme.colors.onVideo }
                Button {
                    objectName: "onlineRetry"
                    Layout.alignment: Qt.AlignHCenter
                    text: page.t("retry")
                    onClicked: page.online.retryPlayback()
                }
            }
        }
        SubtitleOverlay {
            anchors.fill: parent
            text: page.online.captionText
            controlsVisible: page.barsShown
            subtitleStyle: page.online.subtitleStyle
        }

        // The control bar.
        Rectangle {
            objectName: "onlineControls"
            visible: page.barsShown
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: controlColumn.implicitHeight + Insets.bottom + 24
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: ScreenTheme.colors.videoShade }
            }
            ColumnLayout {
                id: controlColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                anchors.bottomMargin: Insets.bottom + 8
                ParkedTimeline {
                    objectName: "onlineParkedTimeline"
                    Layout.fillWidth: true
                    visible: page.online.videoParked
                    positionMs: page.online.parkedPositionMs
                    durationMs: page.online.parkedDurationMs
                    accent: page.accent
                    formatTime: ms => page.online.fmtDur(ms)
                    onDragged: ms => page.online.seekBackgroundAudio(ms)
                    onReleased: ms => page.online.seekTo(ms)
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: !page.online.videoParked
                    Label {
                        textFormat: Text.PlainText
                        objectName: "onlinePosition"
                        text: page.online.fmtDur(page.player ? page.player.positionMs : 0)
                        color: ScreenTheme.colors.onVideo
                    }
                    VideoProgressBar {
                        Layout.fillWidth: true
                        player: page.player
                        playedColor: page.accent
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "onlineDuration"
                        text: page.online.fmtDur(page.player ? page.player.durationMs : 0)
                        color: ScreenTheme.colors.onVideo
                    }
                }
                Flickable {
                    Layout.fillWidth: true
                    implicitHeight: buttons.implicitHeight
                    contentWidth: buttons.implicitWidth
                    clip: true
                    Row {
                        id: buttons
                        spacing: 6
                        ToolButton {
                            contentItem: VideoIcon { codePoint: 0xe059 } // replay_10
                            onClicked: page.online.seekRelative(-10000)
                        }
                        RoundButton {
                            objectName: "onlinePlayPause"
                            contentItem: VideoIcon {
                                // While parked the sound's play state, not the video's.
                                codePoint: (page.online.videoParked ? page.online.parkedPlaying : page.player && page.player.playing)
                                           ? 0xe034 : 0xe037 // pause, play_arrow
                                color: ScreenTheme.colors.videoGround
                            }
                            Material.background: ScreenTheme.colors.onVideo
                            onClicked: page.online.togglePlay()
                        }
                        ToolButton {
                            contentItem: VideoIcon { codePoint: 0xe056 } // forward_10
                            onClicked: page.online.seekRelative(10000)
                        }
                        Button {
                            objectName: "onlineSpeed"
                            flat: true
                            text: page.online.speedText
                            Material.foreground: ScreenTheme.colors.onVideo
                            onClicked: page.online.cycleSpeed()
                        }
                        ToolButton {
                            objectName: "onlinePip"
                            visible: page.online.pipSupported
                            enabled: !page.online.pipEntering
                            ToolTip.visible: hovered
                            ToolTip.text: page.t("tooltip_pip")
                            contentItem: Item {
                                implicitWidth: 24
                                implicitHeight: 24
                                VideoIcon { anchors.centerIn: parent; visible: !page.online.pipEntering; codePoint: 0xe8aa; size: 22; color: ScreenTheme.colors.onVideoQuiet } // picture_in_picture_alt
                                BusyIndicator { anchors.centerIn: parent; visible: page.online.pipEntering; running: visible; width: 18; height: 18 }
                            }
                            onClicked: page.online.enterPiP()
                        }
                        ToolButton {
                            objectName: "onlineDownload"
                            ToolTip.visible: hovered
                            ToolTip.text: page.t("tooltip_download")
                            contentItem: VideoIcon { codePoint: 0xf090 } // download
                            onClicked: page.online.openDownload()
                        }
                    }
                }
            }
        }
    }

    // The app bar.
    ToolBar {
        objectName: "onlineAppBar"
        visible: page.barsShown
        anchors.left: parent.left
        anchors.right: parent.right
        background: Item {}
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "onlineBack"
                contentItem: VideoIcon { codePoint: 0xe5c4 } // arrow_back
                onClicked: page.online.closeOnlinePlayer()
            }
            Label {
                objectName: "onlineTitle"
                Layout.fillWidth: true
                text: page.online.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: ScreenTheme.colors.onVideo
                font.bold: true
            }
            Button {
                objectName: "qualityChip"
                visible: page.online.streamLabels.length > 0
                flat: true
                text: page.online.qualityLabel
                Material.foreground: ScreenTheme.colors.onVideo
                onClicked: qualitySheet.open()
            }
            ToolButton {
                objectName: "onlineBackgroundPlay"
                enabled: !page.online.backgroundToggleBusy
                ToolTip.visible: hovered
                ToolTip.text: page.t(page.online.backgroundPlayOn ? "tooltip_bg_stop" : "tooltip_bg_play")
                contentItem: Item {
                    implicitWidth: 24
                    implicitHeight: 24
                    VideoIcon {
                        anchors.centerIn: parent
                        visible: !page.online.backgroundToggleBusy
                        codePoint: page.online.backgroundPlayOn ? 0xe311 : 0xe310 // headset_off, headset
                        color: page.online.backgroundPlayOn ? page.accent : ScreenTheme.colors.onVideo
                    }
                    BusyIndicator { anchors.centerIn: parent; visible: page.online.backgroundToggleBusy; running: visible; width: 18; height: 18; Material.accent: ScreenTheme.colors.onVideo }
                }
                onClicked: page.online.toggleBackgroundPlay()
            }
            ToolButton {
                objectName: "onlineMore"
                ToolTip.visible: hovered
                ToolTip.text: page.t("tooltip_more")
                contentItem: VideoIcon { codePoint: 0xe5d4 } // more_vert
                onClicked: overflow.popup()
                FittedMenu {
                    id: overflow
                    MenuItem {
                        text: page.t("menu_aspect") + " \u00B7 " + page.online.aspectMode
                        onTriggered: page.online.cycleAspect()
                    }
                    MenuItem {
                        objectName: "onlineFullscreenEntry"
                        text: page.t(page.online.landscapeMode ? "menu_fullscreen_exit" : "menu_fullscreen")
                        onTriggered: page.online.toggleLandscape()
                    }
                    MenuItem {
                        text: page.t("menu_captions")
                        onTriggered: captionSheet.open()
                    }
                }
            }
        }
    }

    LockToggleButton {
        objectName: "onlineLock"
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: page.barsShown ? 60 : 8
        locked: page.online.locked
        hintVisible: page.online.lockHintVisible
        accent: page.accent
        onTapped: page.online.toggleLock()
    }

    ResponsiveBottomSheet {
        id: qualitySheet
        objectName: "qualitySheet"
        backgroundColor: ScreenTheme.colors.videoSheet
        ColumnLayout {
            width: qualitySheet.width
            spacing: 0
            Label {
                visible: page.online.isYouTube
                Layout.margins: 12
                text: Catalog.text("browser_extra", "yt_quality_picker_header")
                color: ScreenTheme.colors.onVideo
                font.bold: true
            }
            Repeater {
                model: page.online.isYouTube ? [["auto", Catalog.text("browser_extra", "yt_quality_auto_title")], ["1080", "1080p"], ["2160", "4K (2160p)"]] : []
                ItemDelegate {
                    id: preferredRow
                    focusPolicy: Qt.StrongFocus
                    required property var modelData
                    Layout.fillWidth: true
                    text: preferredRow.modelData[1] + (page.online.preferredQuality === preferredRow.modelData[0] ? "  \u2713" : "")
                    Material.foreground: page.accent
                    onClicked: {
                        qualitySheet.close()
                        page.online.choosePreferredQuality(preferredRow.modelData[0])
                    }
                }
            }
            Label { Layout.margins: 12; text: page.t("label_quality"); color: ScreenTheme.colors.onVideo; font.bold: true }
            Repeater {
                model: page.online.streamLabels
                ItemDelegate {
                    id: streamRow
                    focusPolicy: Qt.StrongFocus
                    required property int index
                    required property string modelData
                    objectName: "qualityRow" + index
                    Layout.fillWidth: true
                    text: streamRow.modelData + (streamRow.index === page.online.currentStreamIndex ? "  \u2713" : "")
                    Material.foreground: streamRow.index === page.online.currentStreamIndex ? page.accent : ScreenTheme.colors.onVideo
                    onClicked: {
                        qualitySheet.close()
                        page.online.chooseStream(streamRow.index)
                    }
                }
            }
        }
    }

    ResponsiveBottomSheet {
        id: captionSheet
        objectName: "captionSheet"
        backgroundColor: ScreenTheme.colors.videoSheet
        ColumnLayout {
            width: captionSheet.width
            spacing: 0
            Label { Layout.margins: 12; text: page.t("menu_captions"); color: ScreenTheme.colors.onVideo; font.bold: true }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                visible: page.online.hasCaptions
                Layout.fillWidth: true
                text: Catalog.text("browser_extra", "clipboard_detect_disable_button")
                onClicked: { captionSheet.close(); page.online.turnOffCaptions() }
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                visible: page.online.isYouTube
                Layout.fillWidth: true
                text: page.t("captions_redetect") + "\n" + page.t("captions_redetect_sub")
                onClicked: { captionSheet.close(); page.online.redetectCaptions() }
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                Layout.fillWidth: true
                text: page.t("captions_style") + "\n" + page.t("captions_style_sub")
                onClicked: { captionSheet.close(); styleSheet.createObject(page).open() }
            }
            Label {
                visible: !page.online.hasCaptions && !page.online.isYouTube
                Layout.fillWidth: true
                Layout.margins: 12
                wrapMode: Text.Wrap
                color: ScreenTheme.colors.onVideoQuiet
                text: page.t("captions_page_source_note")
            }
        }
    }
    Component {
        id: styleSheet
        SubtitleStyleSheet { onClosed: destroy() }
    }
}
