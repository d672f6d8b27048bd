// Not bound: Qt 6.4 refuses to let a Loader make a bound component ("outside its creation
// context"), and the side panels and the lyrics views are made that way.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Corvane.I18n
import Corvane.Ui
import Corvane.Library
import Corvane.Storage

// The full-screen audio player, pushed as the route "/audio-player" with a file, an optional list
// of files and a start index (an empty file shows whatever the engine plays). Closing it leaves the
// playback running.
Page {
    id: page
    objectName: "audioPlayerScreen"

    property string file: ""
    property var playlist
    property int initialIndex: 0
    signal closeRequested()
    // Opened on a stack view, the page leaves it by itself when asked to close.
    onCloseRequested: if (page.StackView.view && page.StackView.view.currentItem === page) page.StackView.view.pop()

    readonly property alias playerState: player
    readonly property bool dark: Holders.theme ? Holders.theme.dark : true
    readonly property color foreground: ThemeColorService.colorsFor(page.dark).text
    readonly property color accent: player.accentColor
    readonly property color appAccent: ThemeColorService.accent
    // Only a wide window shows the layout menu and a side panel.
    readonly property bool wide: PlayerLook.isWideTablet(page.width, page.height)
    readonly property bool showsPanel: page.wide && player.largeScreenPanel !== AudioPlayerScreenState.PanelOff
    // The side the listener chose, else the side the text starts on.
    readonly property bool panelOnLeft: player.largeScreenPanelSide === AudioPlayerScreenState.SideLeading ? !page.LayoutMirroring.enabled
                                                                                                        : player.largeScreenPanelSide === AudioPlayerScreenState.SideLeft

    function chrome(key) { return Catalog.text("audio_player_chrome", key) }

    // One checkable entry of the layout menu: a glyph and a label, 48 high.
    component LayoutChoice: MenuItem {
        id: choice
        property int glyph: 0
        property bool outlined: false
        checkable: true
        height: 48
        contentItem: RowLayout {
            spacing: 12
            PlayerIcon { codePoint: choice.glyph; outlined: choice.outlined; size: 20; color: choice.Material.foreground }
            Label { Layout.fillWidth: true; text: choice.text; color: choice.Material.foreground }
        }
    }
    function dimmed(opacity) { return ThemeColorService.faded(page.foreground, opacity) }

    AudioPlayerScreenState {
        id: player
        file: page.file
        playlist: page.playlist
        initialIndex: page.initialIndex
    }

    background: Rectangle { color: ThemeColorService.colorsFor(page.dark).background }

    // The shown position, interpolated between the engine's position events.
    SmoothProgressState { id: smooth }
    FrameAnimation {
        running: smooth.running && page.visible
        onTriggered: smooth.tick()
    }
    function clampSeek(ms) {
        const whole = Math.max(0, Math.round(ms))
        return player.durationMs > 0 ? Math.min(whole, player.durationMs) : whole
    }

    // The sleep timer as it runs, for the action row.
    SleepTimerSheetState { id: sleepTimer }
    SleepTimerSheet {
        id: sleepSheet
        accent: page.accent
    }
    QueueSheet {
        id: queueSheet
        accent: page.accent
        dark: page.dark
    }
    PlayerOptionsSheet {
        id: optionsSheet
        player: player
        accent: page.accent
        dark: page.dark
        onQueueRequested: queueSheet.open()
    }
    AddToPlaylistSheet {
        id: playlistSheet
        accent: page.appAccent
        dark: page.dark
    }
    LyricsBottomSheet {
        id: lyricsSheet
        accent: page.accent
        dark: page.dark
        positionMs: player.positionMs
        onSeekRequested: ms => player.seekTo(ms)
    }
    Connections {
        target: player
        function onCloseRequested() { page.closeRequested() }
        function onAddToPlaylistRequested(trackPath) { playlistSheet.openFor(trackPath) }
        function onLyricsSheetRequested() {
            lyricsSheet.openFor(player.trackTitle.trim(), player.trackSubtitle.trim(), Math.max(0, player.durationMs))
        }
        // No PIN yet: one is set up first, and the move follows it.
        function onPinSetupRequested() { pinSetup.ask() }
    }
    PinSetupDialog {
        id: pinSetup
        dark: page.dark
        onPinSet: player.moveToLocked()
    }
    // A move to the locked folder under way.
    Popup {
        objectName: "movingDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        closePolicy: Popup.NoAutoClose
        visible: player.moving
        background: Rectangle { radius: 16; color: ThemeColorService.colorsFor(page.dark).card }
        contentItem: BusyIndicator { running: true; Material.accent: page.appAccent }
    }

    BloomBackdrop {
        anchors.fill: parent
        anchors.topMargin: -page.header.height
        accent: page.accent
        dark: page.dark
    }

    header: ToolBar {
        background: Item {}
        RowLayout {
            anchors.fill: parent
            CtrlBtn {
                objectName: "closePlayer"
                codePoint: 0xe5cf // expand_more
                size: 28
                color: page.foreground
                onTapped: page.closeRequested()
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                width: 24
                height: 24
                radius: 6
                color: ScreenTheme.colors.onVideo
                Image {
                    id: headerLogo
                    anchors.fill: parent
                    anchors.margins: 3
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/Corvane/Ui/assets/images/app_logo.png"
                }
                PlayerIcon {
                    anchors.centerIn: parent
                    visible: headerLogo.status === Image.Error
                    codePoint: 0xe80b // public
                    size: 16
                    color: page.accent
                }
            }
            Label {
                text: page.chrome("now_playing")
                color: page.foreground
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            CtrlBtn {
                id: layoutButton
                objectName: "layoutMenuButton"
                visible: page.wide
                codePoint: player.largeScreenPanel === AudioPlayerScreenState.PanelLyrics ? 0xe048 // subtitles
                         : player.largeScreenPanel === AudioPlayerScreenState.PanelQueue ? 0xe03d // queue_music
                         : 0xe405 // music_note
                color: page.foreground
                toolTip: Catalog.text("audio_player_layout", "large_screen_layout")
                onTapped: layoutMenu.popup(layoutButton, 0, layoutButton.height)
                FittedMenu {
                    id: layoutMenu
                    objectName: "layoutMenu"
                    LayoutChoice {
                        objectName: "layoutLyrics"
                        glyph: 0xe048
                        text: page.chrome("lyrics_title")
                        checked: player.largeScreenPanel === AudioPlayerScreenState.PanelLyrics
                        onTriggered: player.applyLargeScreenLayout(AudioPlayerScreenState.LayoutLyrics)
                    }
                    LayoutChoice {
                        objectName: "layoutQueue"
                        glyph: 0xe03d
                        text: page.chrome("queue_title")
                        checked: player.largeScreenPanel === AudioPlayerScreenState.PanelQueue
                        onTriggered: player.applyLargeScreenLayout(AudioPlayerScreenState.LayoutQueue)
                    }
                    LayoutChoice {
                        objectName: "layoutPlayerOnly"
                        glyph: 0xe405
                        text: Catalog.text("audio_player_layout", "player_only")
                        checked: player.largeScreenPanel === AudioPlayerScreenState.PanelOff
                        onTriggered: player.applyLargeScreenLayout(AudioPlayerScreenState.LayoutPlayerOnly)
                    }
                    MenuSeparator {}
                    LayoutChoice {
                        objectName: "layoutPanelLeft"
                        glyph: 0xf114 // the left-sidebar glyph
                        outlined: true
                        text: Catalog.text("audio_player_layout", "panel_left")
                        checked: page.panelOnLeft
                        onTriggered: player.applyLargeScreenLayout(AudioPlayerScreenState.LayoutPanelLeft)
                    }
                    LayoutChoice {
                        objectName: "layoutPanelRight"
                        glyph: 0xe949 // the right-sidebar glyph
                        outlined: true
                        text: Catalog.text("audio_player_layout", "panel_right")
                        checked: !page.panelOnLeft
                        onTriggered: player.applyLargeScreenLayout(AudioPlayerScreenState.LayoutPanelRight)
                    }
                }
            }
            CtrlBtn {
                objectName: "libraryButton"
                codePoint: 0xe030 // library_music
                color: page.foreground
                toolTip: Catalog.text("audio_player", "library_title")
                onTapped: player.openLibrary()
            }
            CtrlBtn {
                objectName: "optionsButton"
                codePoint: 0xe5d4 // more_vert
                color: page.foreground
                onTapped: optionsSheet.open()
            }
        }
    }

    // The error view.
    ColumnLayout {
        objectName: "playerError"
        visible: player.hasError
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 16
        PlayerIcon {
            Layout.alignment: Qt.AlignHCenter
            codePoint: 0xe001 // error_outline
            size: 56
            color: page.foreground
        }
        Label {
            objectName: "playerErrorMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: player.errorMessage
            textFormat: Text.PlainText
            color: page.foreground
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: page.chrome("retry")
            icon.width: 0
            Material.background: page.accent
            Material.foreground: ThemeColorService.textOn(page.accent)
            onClicked: player.startPlayback()
        }
    }

    // A wide window's side panel: 5 parts of the width beside the player's 6, on the chosen side
    // whatever the text direction (until one is chosen, on the side the text starts).
    Item {
        id: sidePanel
        objectName: "playerSidePanel"
        visible: page.showsPanel && !player.hasError
        x: page.panelOnLeft ? 0 : parent.width - sidePanel.width
        width: page.showsPanel ? parent.width * 5 / 11 : 0
        height: parent.height
        Loader {
            anchors.fill: parent
            active: sidePanel.visible
            sourceComponent: player.largeScreenPanel === AudioPlayerScreenState.PanelQueue ? queuePanel : lyricsPanel
        }
        Component {
            id: lyricsPanel
            InlinePlayerLyrics {
                title: player.trackTitle
                artist: player.trackSubtitle
                durationMs: Math.max(0, player.durationMs)
                positionMs: player.positionMs
                accent: page.accent
                dark: page.dark
                onSeekRequested: ms => player.seekTo(ms)
            }
        }
        Component {
            id: queuePanel
            InlinePlayerQueue {
                accent: page.accent
                dark: page.dark
            }
        }
    }

    // The player view, centred and at most 760 wide on tablet-sized windows.
    CenteredContent {
        objectName: "playerColumn"
        x: page.showsPanel && page.panelOnLeft ? sidePanel.width : 0
        width: parent.width - sidePanel.width
        height: parent.height
        maxWidth: 760
        visible: !player.hasError

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10

            // The artwork takes the height the rows below leave.
            Item {
                id: artArea
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property real side: Math.max(0, Math.min(260, Math.min(width - 48, height - 8)))

                Rectangle {
                    // A soft shadow in the screen accent.
                    anchors.centerIn: artwork
                    width: artwork.width + 24
                    height: artwork.height + 24
                    radius: 36
                    color: ThemeColorService.faded(page.accent, 0.22)
                }
                Item {
                    id: artwork
                    objectName: "playerArtwork"
                    anchors.centerIn: parent
                    width: artArea.side
                    height: artArea.side
                    // Rounded corners of 24.
                    layer.enabled: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle {
                            width: artwork.width
                            height: artwork.height
                            radius: 24
                        }
                    }

                    ArtworkPicture {
                        id: picture
                        objectName: "artworkPicture"
                        anchors.fill: parent
                        source: player.artSource
                        file: player.currentFile
                        accent: page.accent
                        veil: player.busy ? ScreenTheme.colors.videoScrim : "transparent"
                    }
                    Rectangle {
                        objectName: "artworkScrim"
                        anchors.fill: parent
                        // Over a generated cover the cover draws the layer itself, under its logo.
                        color: picture.showsCover ? "transparent" : ScreenTheme.colors.videoScrim
                        opacity: player.busy ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 220 } }
                        EqualizerLoader {
                            anchors.centerIn: parent
                            color: ScreenTheme.colors.onVideo
                            size: 42
                            running: player.busy
                        }
                    }
                    // Long press: options; a fast horizontal swipe skips, a vertical one opens the lyrics.
                    MouseArea {
                        anchors.fill: parent
                        property real startX
                        property real startY
                        property double startTime
                        onPressed: mouse => { startX = mouse.x; startY = mouse.y; startTime = Date.now() }
                        onPressAndHold: optionsSheet.open()
                        onReleased: mouse => {
                            const seconds = Math.max(0.001, (Date.now() - startTime) / 1000)
                            const vx = (mouse.x - startX) / seconds
                            const vy = (mouse.y - startY) / seconds
                            if (Math.abs(vx) >= Math.abs(vy) && Math.abs(vx) >= 200)
                                player.swipeTo(vx > 0)
                            else if (Math.abs(vy) > 200)
                                player.openLyricsSheet()
                        }
                    }
                }
            }

            // The track block.
            Label {
                objectName: "trackTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: player.trackTitle
                textFormat: Text.PlainText
                color: page.foreground
                font.pixelSize: 22
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Label {
                objectName: "trackSubtitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                visible: text.length > 0
                text: player.trackSubtitle
                textFormat: Text.PlainText
                color: page.dimmed(0.7)
                elide: Text.ElideRight
            }
            Label {
                objectName: "queuePosition"
                Layout.alignment: Qt.AlignHCenter
                visible: text.length > 0
                text: player.queuePosition
                color: page.dimmed(0.55)
            }

            // The action row: six controls spread over the width.
            RowLayout {
                Layout.fillWidth: true
                CtrlBtn {
                    objectName: "addToPlaylistButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    codePoint: 0xe03d // queue_music
                    color: page.dimmed(0.8)
                    onTapped: player.openAddToPlaylistSheet()
                }
                CtrlBtn {
                    objectName: "lyricsButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    codePoint: 0xe048 // subtitles
                    color: page.dimmed(0.8)
                    toolTip: page.chrome("lyrics_title")
                    onTapped: player.openLyricsSheet()
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 40
                    CtrlBtn {
                        objectName: "favouriteButton"
                        anchors.centerIn: parent
                        codePoint: player.isFavourite ? 0xe87d : 0xe87e // favorite, favorite_border
                        color: player.isFavourite ? page.appAccent : page.dimmed(0.5)
                        onTapped: player.toggleFavourite()
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 48
                    OnStateIndicator {
                        anchors.centerIn: parent
                        on: player.repeatMode !== 0
                        color: page.accent
                        CtrlBtn {
                            objectName: "repeatButton"
                            codePoint: player.repeatMode === 2 ? 0xe041 : 0xe040 // repeat_one, repeat
                            color: player.repeatMode !== 0 ? page.accent : page.dimmed(0.5)
                            toolTip: page.chrome("repeat")
                            onTapped: player.cycleRepeatMode()
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 48
                    OnStateIndicator {
                        anchors.centerIn: parent
                        on: sleepTimer.active
                        color: page.accent
                        CtrlBtn {
                            objectName: "sleepTimerButton"
                            codePoint: 0xef44 // bedtime
                            outlined: !sleepTimer.active
                            color: sleepTimer.active ? page.accent : page.dimmed(0.5)
                            toolTip: page.chrome("sleep_timer")
                            onTapped: sleepSheet.open()
                        }
                    }
                    Label {
                        objectName: "sleepTimerRemaining"
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.bottom
                        anchors.topMargin: -6
                        visible: text.length > 0
                        text: sleepTimer.remainingText
                        font.pixelSize: 10
                        color: page.accent
                    }
                }
                // Share a local copy, or download an online track for offline play.
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 40
                    CtrlBtn {
                        objectName: "shareAction"
                        anchors.centerIn: parent
                        visible: player.shareAction === AudioPlayerScreenState.ShareFile
                                 || player.shareAction === AudioPlayerScreenState.DownloadTrack
                        codePoint: player.shareAction === AudioPlayerScreenState.ShareFile ? 0xe80d : 0xe2c4 // share, download
                        color: page.dimmed(0.8)
                        toolTip: page.chrome(player.shareAction === AudioPlayerScreenState.ShareFile ? "share" : "add_offline")
                        onTapped: player.downloadOrShare()
                    }
                    TrackDownloadProgress {
                        objectName: "shareActionRing"
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: player.shareAction === AudioPlayerScreenState.Downloading
                        trackId: player.shareTrackId
                        color: page.accent
                        strokeWidth: 2.6
                        // A download that waits its turn has no progress yet: spin until it does.
                        idle: true
                    }
                }
            }

            // The seek area: the waveform over the smoothed position, and both times.
            WaveformSeekBar {
                id: seekBar
                objectName: "seekBar"
                Layout.fillWidth: true
                seedPath: player.currentFile
                positionMs: smooth.positionMs
                durationMs: Math.max(0, player.durationMs)
                accent: page.accent
                dark: page.dark
                playing: player.playing
                busy: player.busy
                onPreviewed: ms => smooth.setPositionImmediately(page.clampSeek(ms))
                onSeekRequested: ms => {
                    const target = page.clampSeek(ms)
                    smooth.setPositionImmediately(target)
                    player.seekTo(target)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                Label {
                    objectName: "positionLabel"
                    text: PlayerLook.formatTime(smooth.positionMs)
                    color: page.dimmed(0.6)
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "durationLabel"
                    text: PlayerLook.formatTime(player.durationMs)
                    color: page.dimmed(0.6)
                }
            }

            // The transport row, laid out as the timeline above it in every language: previous at
            // the timeline's start, next at its end.
            RowLayout {
                Layout.fillWidth: true
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 48
                    OnStateIndicator {
                        anchors.centerIn: parent
                        on: player.shuffleEnabled
                        color: page.accent
                        CtrlBtn {
                            objectName: "shuffleButton"
                            codePoint: 0xe043 // shuffle
                            size: 22
                            color: player.shuffleEnabled ? page.accent : page.dimmed(0.55)
                            onTapped: player.toggleShuffle()
                        }
                    }
                }
                CtrlBtn {
                    objectName: "previousButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    codePoint: 0xe045 // skip_previous
                    size: 34
                    active: player.canGoBack
                    color: player.canGoBack ? page.foreground : page.dimmed(0.24)
                    onTapped: player.onSkipPrevious()
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 80
                    Rectangle {
                        objectName: "playButton"
                        anchors.centerIn: parent
                        width: 72
                        height: 72
                        radius: 36
                        color: page.appAccent
                        Rectangle {
                            anchors.centerIn: parent
                            z: -1
                            width: 88
                            height: 88
                            radius: 44
                            color: ThemeColorService.faded(page.appAccent, 0.25)
                        }
                        EqualizerLoader {
                            anchors.centerIn: parent
                            visible: player.playBusy
                            color: ThemeColorService.textOn(page.appAccent)
                            size: 26
                        }
                        PlayerIcon {
                            anchors.centerIn: parent
                            visible: !player.playBusy
                            codePoint: player.playing ? 0xe034 : 0xe037 // pause, play_arrow
                            size: 40
                            color: ThemeColorService.textOn(page.appAccent)
                        }
                        TapHandler {
                            enabled: !player.playBusy
                            onTapped: player.togglePlayPause()
                        }
                    }
                }
                CtrlBtn {
                    objectName: "nextButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    codePoint: 0xe044 // skip_next
                    size: 34
                    active: player.canGoForward
                    color: player.canGoForward ? page.foreground : page.dimmed(0.24)
                    onTapped: player.onSkipNext()
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: 48
                    Rectangle {
                        id: speedChip
                        objectName: "speedChip"
                        anchors.centerIn: parent
                        width: speedLabel.implicitWidth + 20
                        height: 30
                        radius: 15
                        // The accent's tint laid on the page's ground, whole, so that the label's
                        // colour is chosen against what is drawn behind it.
                        color: Qt.tint(ThemeColorService.colorsFor(page.dark).background, ThemeColorService.faded(page.accent, 0.18))
                        Label {
                            id: speedLabel
                            objectName: "speedLabel"
                            anchors.centerIn: parent
                            text: player.speedText
                            color: ThemeColorService.readableOn(page.accent, speedChip.color)
                            font.bold: true
                        }
                        TapHandler { onTapped: player.cycleSpeed() }
                    }
                }
            }

            // The seek steps, back before forward as on the timeline.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                spacing: 32
                CtrlBtn {
                    objectName: "replayTen"
                    codePoint: 0xe059 // replay_10
                    size: 22
                    color: page.dimmed(0.55)
                    onTapped: player.seekRelative(-10000)
                }
                CtrlBtn {
                    objectName: "forwardTen"
                    codePoint: 0xe056 // forward_10
                    size: 22
                    color: page.dimmed(0.55)
                    onTapped: player.seekRelative(10000)
                }
            }

            // The footer.
            RowLayout {
                objectName: "playsInBackground"
                Layout.alignment: Qt.AlignHCenter
                PlayerIcon { codePoint: 0xf01f; size: 16; color: ThemeColorService.colorsFor(page.dark).textSecondary } // headphones
                Label { text: page.chrome("plays_in_background"); color: ThemeColorService.colorsFor(page.dark).textSecondary; font.pixelSize: 12 }
            }
        }
    }
}
