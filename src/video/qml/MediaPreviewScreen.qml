import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Window
import Corvane.I18n
import Corvane.Ui
import Corvane.Video

// The full-screen media viewer, pushed as the route "/media-viewer" with file, files (absent: the
// file alone) and initialIndex: the files as swiped pages (videos play, pictures pan and zoom, an
// audio file hands over to the audio player), the app bar, the page dots and arrows and the lock.
// Escape (or the back button of a mouse) is the back request: it unlocks first, then closes.
Page {
    id: screen
    objectName: "mediaPreviewScreen"

    property string file: ""
    property var files
    property int initialIndex: 0
    property string onlineUrl: ""
    readonly property alias viewer: viewer
    readonly property color accent: ThemeColorService.accent
    readonly property bool appBarShown: !viewer.window.fullScreen && !viewer.controls.locked

    signal closeRequested()
    // Opened on a stack view, the screen leaves it by itself when asked to close.
    onCloseRequested: if (screen.StackView.view && screen.StackView.view.currentItem === screen) screen.StackView.view.pop()

    function t(key) { return Catalog.text("media_player", key) }

    MediaPreviewScreenState {
        id: viewer
        file: screen.file
        files: screen.files
        initialIndex: screen.initialIndex
        onlineUrl: screen.onlineUrl
        onCloseRequested: screen.closeRequested()
        onPageRequested: (index, animateMs) => {
            pageView.highlightMoveDuration = animateMs
            pageView.currentIndex = index
        }
        onSpeedDialogRequested: speedDialog.open()
    }
    Connections {
        target: viewer.online
        function onSheetRequested() {
            onlineField.text = ""
            onlineSheet.open()
            onlineField.forceActiveFocus()
        }
        function onSheetCloseRequested() { onlineSheet.close() }
    }

    focus: true
    Keys.onEscapePressed: viewer.handleBack()
    Keys.onBackPressed: viewer.handleBack()
    Keys.onLeftPressed: viewer.goToPage(viewer.pages.currentIndex - 1)
    Keys.onRightPressed: viewer.goToPage(viewer.pages.currentIndex + 1)
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: viewer.handleBack()
    }

    // The window's shape puts the screen into full-screen mode and out of it (auto-rotate).
    Component.onCompleted: Qt.callLater(() => viewer.window.maybeAutoRotate(screen.Window.width, screen.Window.height))
    Connections {
        target: screen.Window.window
        function onWidthChanged() { viewer.window.maybeAutoRotate(screen.Window.width, screen.Window.height) }
        function onHeightChanged() { viewer.window.maybeAutoRotate(screen.Window.width, screen.Window.height) }
    }

    background: Rectangle { color: ScreenTheme.colors.videoGround }

    header: ToolBar {
        objectName: "viewerAppBar"
        visible: screen.appBarShown
        background: Item {}
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "viewerBack"
                contentItem: VideoIcon { codePoint: 0xe5c4 } // arrow_back
                onClicked: viewer.close()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "viewerTitle"
                Layout.fillWidth: true
                text: viewer.pages.title
                color: ScreenTheme.colors.onVideo
                font.bold: true
            }
            ToolButton {
                objectName: "autoNextButton"
                visible: viewer.pages.currentKind === "video" || viewer.pages.currentKind === "audio"
                ToolTip.visible: hovered
                ToolTip.text: Catalog.text("browser_extra", "video_autoplay_next_title")
                contentItem: VideoIcon {
                    codePoint: viewer.autoNext ? 0xe05f : 0xeb80 // playlist_play, playlist_remove
                    color: viewer.autoNext ? screen.accent : ScreenTheme.colors.onVideoFaint
                }
                onClicked: viewer.setAutoNext(!viewer.autoNext)
            }
            ToolButton {
                objectName: "backgroundPlayButton"
                visible: viewer.pages.currentKind === "video" || viewer.pages.currentKind === "audio"
                enabled: !viewer.background.toggleBusy
                ToolTip.visible: hovered
                ToolTip.text: screen.t(viewer.background.on ? "tooltip_bg_stop" : "tooltip_bg_play")
                contentItem: Item {
                    implicitWidth: 24
                    implicitHeight: 24
                    VideoIcon {
                        anchors.centerIn: parent
                        visible: !viewer.background.toggleBusy
                        codePoint: viewer.background.on ? 0xe311 : 0xe310 // headset_off, headset
                        color: viewer.background.on ? screen.accent : ScreenTheme.colors.onVideo
                    }
                    BusyIndicator { anchors.centerIn: parent; visible: viewer.background.toggleBusy; running: visible; width: 18; height: 18; Material.accent: ScreenTheme.colors.onVideo }
                }
                onClicked: viewer.background.toggle()
            }
            ToolButton {
                objectName: "playFromUrlButton"
                visible: viewer.pages.currentKind === "video"
                ToolTip.visible: hovered
                ToolTip.text: screen.t("tooltip_online")
                contentItem: VideoIcon { codePoint: 0xe157 } // link
                onClicked: viewer.online.showSheet()
            }
            ToolButton {
                objectName: "shareButton"
                contentItem: VideoIcon { codePoint: 0xe80d } // share
                onClicked: viewer.share()
            }
        }
    }

    ListView {
        id: pageView
        objectName: "pageView"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: 0
        // The list's own highlight takes each page's size at once, not at 400 px a second.
        highlightResizeDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        // Pages are built as they come into view.
        cacheBuffer: 0
        model: viewer.pages.model
        Component.onCompleted: {
            pageView.highlightMoveDuration = 0
            pageView.currentIndex = viewer.pages.currentIndex
        }
        onMovementEnded: {
            const index = pageView.indexAt(pageView.contentX + pageView.width / 2, pageView.height / 2)
            if (index >= 0)
                viewer.onPageChanged(index)
        }

        delegate: Item {
            id: pageItem
            required property int index
            required property string path
            required property string kind
            required property string status
            required property var player
            width: pageView.width
            height: pageView.height

            Loader {
                anchors.fill: parent
                sourceComponent: pageItem.kind === "video" ? videoPage
                    : pageItem.kind === "audio" ? (viewer.background.videoParked ? backgroundAudioPage : audioRedirect) : imagePage
            }
            Component {
                id: videoPage
                VideoPage {
                    viewer: screen.viewer
                    pageIndex: pageItem.index
                    path: pageItem.path
                    status: pageItem.status
                    player: pageItem.player
                    accent: screen.accent
                }
            }
            Component {
                id: imagePage
                // Pan and zoom on black: the wheel or a pinch zooms (1x to 5x), a drag pans a zoomed picture.
                Flickable {
                    id: imageView
                    objectName: "imagePage"
                    clip: true
                    contentWidth: Math.max(width, picture.width * picture.scale)
                    contentHeight: Math.max(height, picture.height * picture.scale)
                    interactive: picture.scale > 1
                    Image {
                        id: picture
                        width: imageView.width
                        height: imageView.height
                        x: (imageView.contentWidth - width) / 2
                        y: (imageView.contentHeight - height) / 2
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        source: pageItem.path ? viewer.pages.fileUrl(pageItem.path) : ""
                        PinchHandler { target: null; onActiveScaleChanged: picture.scale = Math.max(1, Math.min(5, activeScale)) }
                    }
                    WheelHandler {
                        onWheel: event => picture.scale = Math.max(1, Math.min(5, picture.scale * (event.angleDelta.y > 0 ? 1.2 : 1 / 1.2)))
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: picture.status === Image.Error
                        text: screen.t("file_not_found")
                        color: ScreenTheme.colors.onVideo
                    }
                }
            }
            Component {
                id: backgroundAudioPage
                BackgroundAudioPage {
                    viewer: screen.viewer
                    path: pageItem.path
                    accent: screen.accent
                }
            }
            Component {
                id: audioRedirect
                // The audio player takes the viewer's place as soon as this page comes into view.
                Item {
                    BusyIndicator { anchors.centerIn: parent; Material.accent: screen.accent }
                    Component.onCompleted: Qt.callLater(() => viewer.openAudioRedirect(pageItem.index))
                }
            }
        }
    }

    SwipeHintDots {
        objectName: "swipeDots"
        visible: viewer.pages.count > 1 && !viewer.window.inPip
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        count: viewer.pages.dotCount
        current: viewer.pages.currentIndex
    }

    NavArrow {
        objectName: "previousArrow"
        pointsLeft: true
        visible: viewer.pages.count > 1 && viewer.controls.visible && !viewer.window.inPip && !viewer.controls.locked && viewer.pages.currentIndex > 0
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        onClicked: viewer.goToPage(viewer.pages.currentIndex - 1)
    }
    NavArrow {
        objectName: "nextArrow"
        pointsLeft: false
        visible: viewer.pages.count > 1 && viewer.controls.visible && !viewer.window.inPip && !viewer.controls.locked && viewer.pages.currentIndex < viewer.pages.count - 1
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        onClicked: viewer.goToPage(viewer.pages.currentIndex + 1)
    }

    LockToggleButton {
        objectName: "lockButton"
        visible: viewer.pages.currentKind === "video" && !viewer.window.inPip
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 8
        locked: viewer.controls.locked
        hintVisible: viewer.controls.lockHintVisible
        accent: screen.accent
        onTapped: viewer.controls.toggleLock()
    }

    // Play from a URL: it stays open under the online page and closes when the page does.
    ResponsiveBottomSheet {
        id: onlineSheet
        objectName: "onlineSheet"
        backgroundColor: ScreenTheme.colors.videoSheet
        ColumnLayout {
            width: onlineSheet.width
            spacing: 10
            Label { Layout.margins: 16; Layout.bottomMargin: 0; text: screen.t("online_play_title"); color: ScreenTheme.colors.onVideo; font.bold: true; font.pixelSize: 18 }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: screen.t("online_play_hint")
                wrapMode: Text.Wrap
                color: ScreenTheme.colors.onVideoQuiet
            }
            ThemeTextField {
                id: onlineField
                objectName: "onlineUrlField"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                placeholderText: screen.t("online_play_hint")
                inputMethodHints: Qt.ImhUrlCharactersOnly
                onAccepted: viewer.online.playFromSheet(text)
            }
            Label {
                objectName: "onlineErrorLine"
                visible: viewer.online.error !== ""
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: viewer.online.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ScreenTheme.colors.videoError
            }
            Button {
                objectName: "onlinePlayButton"
                visible: !viewer.online.loading
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.topMargin: 0
                text: screen.t("online_play_btn")
                onClicked: viewer.online.playFromSheet(onlineField.text)
            }
            BusyIndicator {
                visible: viewer.online.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 16
                Material.accent: screen.accent
            }
        }
    }

    Dialog {
        id: speedDialog
        objectName: "speedDialog"
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: screen.t("playback_speed")
        background: Rectangle { color: ScreenTheme.colors.videoSheet; radius: 12 }
        ColumnLayout {
            spacing: 0
            Repeater {
                model: viewer.controls.speeds()
                ItemDelegate {
                    required property var modelData
                    Layout.fillWidth: true
                    text: viewer.controls.speedLabel(modelData)
                    font.bold: modelData === viewer.controls.speed
                    Material.foreground: modelData === viewer.controls.speed ? screen.accent : ScreenTheme.colors.onVideo
                    onClicked: {
                        speedDialog.close()
                        viewer.chooseSpeed(modelData)
                    }
                }
            }
        }
    }
}
