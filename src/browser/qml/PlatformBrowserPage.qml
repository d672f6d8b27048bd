pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvane.Webview
import Corvane.Browser
import Corvane.Media
import Corvane.Ui

// The web area of the browser page: every tab's view, the active one shown, and the overlay layer
// above them. The tab strip and the toolbar are laid out around it by the chrome.
Item {
    id: root
    required property PlatformBrowserPageState state
    // The app's accent (the extension theme's while one sets it) and the theme's brightness, handed
    // down by the chrome around the page, which reads them from the theme.
    property color accent: ThemeColorService.accent
    property bool dark: false
    // The pane whose edge swipe is going on, or null.
    property Item swipePane: null
    // Right to left the panes and their edges are mirrored: the leading pane lies on the right, and
    // the page tools read a swipe's positions from the pane's leading edge (the one that goes back).
    readonly property bool mirrored: root.LayoutMirroring.enabled
    function alongReading(point, paneWidth) {
        return root.mirrored ? Qt.point(paneWidth - point.x, point.y) : point
    }
    // A language switched mid-swipe moves the panes under the finger: the swipe ends without a step.
    onMirroredChanged: {
        if (root.swipePane === null)
            return
        root.swipePane = null
        root.state.pageTools.onWebAreaPointerCancel()
    }

    // Which pane a press belongs to, for the mouse and every finger alike: while an edge swipe goes
    // on, any further press belongs to that gesture (it makes no pane active and starts no swipe);
    // otherwise a press in the partner's pane makes it the active one. True when the press is the
    // pane's own.
    function claimPress(slot) {
        if (root.swipePane !== null)
            return false
        if (slot.isPartner)
            root.state.pageTabs.switchTab(slot.index)
        return true
    }

    Item {
        id: webArea
        anchors.fill: parent

        Repeater {
            model: root.state.tabs
            delegate: Item {
                id: slot
                required property BrowserTab tab
                required property int index
                readonly property bool split: root.state.pageTabs.splitPartnerIndex >= 0
                readonly property bool isPartner: slot.split && slot.index === root.state.pageTabs.splitPartnerIndex
                // In split view the partner takes its side and the active tab the other; the left
                // side is the leading one, on the right right to left.
                readonly property bool onLeft: slot.isPartner ? root.state.pageTabs.splitPartnerOnLeft : !root.state.pageTabs.splitPartnerOnLeft
                objectName: slot.isPartner ? "splitPartnerPane" : "tabPane"
                x: slot.split && slot.onLeft === root.mirrored ? webArea.width / 2 + 1 : 0
                width: slot.split ? webArea.width / 2 - 1 : webArea.width
                height: webArea.height
                visible: slot.index === root.state.currentIndex || slot.isPartner

                // A tab restored from the store has no view until it is first shown. The launch's
                // page had its view made before this screen: its pane shows that one.
                Repeater {
                    model: slot.tab.controller !== null ? 1 : 0
                    delegate: Item {
                        id: pane
                        width: slot.width
                        height: slot.height
                        readonly property Item prepared: slot.tab.controller.adoptPreparedView(pane)
                        Binding {
                            target: pane.prepared
                            property: "width"
                            value: pane.width
                            when: pane.prepared !== null
                        }
                        Binding {
                            target: pane.prepared
                            property: "height"
                            value: pane.height
                            when: pane.prepared !== null
                        }
                        Repeater {
                            model: pane.prepared === null ? 1 : 0
                            delegate: TabWebView {
                                width: pane.width
                                height: pane.height
                                controller: slot.tab.controller
                            }
                        }
                    }
                }
                // A press in the partner's pane makes it the active one first (unless a swipe is
                // going on, see claimPress); the press itself goes on to the page.
                MouseArea {
                    anchors.fill: parent
                    enabled: slot.isPartner
                    visible: slot.isPartner
                    acceptedButtons: Qt.AllButtons
                    onPressed: function(mouse) {
                        mouse.accepted = false
                        root.claimPress(slot)
                    }
                }
                // Edge swipes, one area per pane and measured in it: a passive point handler over
                // the pane's view sees every press without taking it from the page. It comes
                // before the partner's press above, and so makes the pane active itself first;
                // the swipe then acts on the tab of the pane it began in.
                Item {
                    id: paneSwipe
                    objectName: "edgeSwipeArea"
                    anchors.fill: parent
                    PointHandler {
                        id: swipePoint
                        // One swipe at a time: a finger in the other pane meanwhile swipes nothing.
                        readonly property bool owns: root.swipePane === paneSwipe
                        onActiveChanged: {
                            if (swipePoint.active) {
                                if (!root.claimPress(slot))
                                    return
                                root.swipePane = paneSwipe
                                swipeIndicator.paneX = slot.x
                                swipeIndicator.paneWidth = slot.width
                                root.state.pageTools.onWebAreaPointerDown(root.alongReading(swipePoint.point.pressPosition, slot.width), slot.width)
                            } else if (swipePoint.owns) {
                                root.swipePane = null
                                root.state.pageTools.onWebAreaPointerUp(root.alongReading(swipePoint.point.position, slot.width))
                            }
                        }
                        onPointChanged: if (swipePoint.active && swipePoint.owns) root.state.pageTools.onWebAreaPointerMove(root.alongReading(swipePoint.point.position, slot.width))
                        onCanceled: {
                            if (!swipePoint.owns)
                                return
                            root.swipePane = null
                            root.state.pageTools.onWebAreaPointerCancel()
                        }
                    }
                    // A pane that goes mid-swipe (its tab closed) ends the swipe.
                    Component.onDestruction: {
                        if (root.swipePane === paneSwipe) {
                            root.swipePane = null
                            root.state.pageTools.onWebAreaPointerCancel()
                        }
                    }
                }
            }
        }
    }

    // The extensions' background pages: live views of one pixel, offstage, so the engine runs them
    // (timers included) without showing them. Each view is made when its background appears and
    // kept until it goes: a change of the list never remakes the views of the backgrounds that stay
    // (a remade view is a blank page, so one background starting or stopping would end the others).
    Item {
        id: backgroundArea
        x: -2
        y: -2
        width: 1
        height: 1
        property var made: []

        function sync() {
            const wanted = root.state ? root.state.backgroundViews : []
            const kept = []
            for (const view of made) {
                if (view.controller && wanted.indexOf(view.controller) >= 0)
                    kept.push(view)
                else
                    view.destroy()
            }
            for (const controller of wanted) {
                if (!kept.some(view => view.controller === controller))
                    kept.push(backgroundView.createObject(backgroundArea, { controller: controller }))
            }
            made = kept
        }

        Component {
            id: backgroundView
            TabWebView {
                width: 1
                height: 1
            }
        }
        Connections {
            target: root.state
            function onBackgroundViewsChanged() { backgroundArea.sync() }
        }
        Component.onCompleted: sync()
    }

    // The indicator of an edge swipe: slides in from the edge of the pane the swipe began in while
    // the swipe goes on.
    Rectangle {
        id: swipeIndicator
        objectName: "edgeSwipeIndicator"
        readonly property real progress: root.state.pageTools.swipeProgress
        readonly property bool fromLeading: root.state.pageTools.swipeFromLeading
        readonly property bool fromLeft: swipeIndicator.fromLeading !== root.mirrored
        readonly property bool dark: root.dark
        property real paneX: 0
        property real paneWidth: webArea.width
        width: 44
        height: 44
        radius: 22
        anchors.verticalCenter: webArea.verticalCenter
        x: swipeIndicator.fromLeft ? swipeIndicator.paneX + 8 + 18 * swipeIndicator.progress
                               : swipeIndicator.paneX + swipeIndicator.paneWidth - width - (8 + 18 * swipeIndicator.progress)
        scale: 0.72 + 0.28 * swipeIndicator.progress
        opacity: swipeIndicator.progress > 0 ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        color: ThemeColorService.faded(ThemeColorService.colorsFor(swipeIndicator.dark).card, 0.94)
        border.color: ThemeColorService.colorsFor(swipeIndicator.dark).hairline
        // From the leading edge the swipe goes back, from the other forward: the arrow of that step,
        // pointing the reading direction's way.
        GlyphIcon {
            objectName: "edgeSwipeArrow"
            anchors.centerIn: parent
            glyph: swipeIndicator.fromLeading ? PlatformGlyphs.back : PlatformGlyphs.forward
            size: 23
            color: ThemeColorService.textOn(swipeIndicator.color)
        }
    }

    PageErrorOverlay {
        objectName: "pageErrorOverlay"
        anchors.fill: webArea
        controller: root.state.activeTab ? root.state.activeTab.controller : null
    }

    // The media pill and the direct-download sheet, once the page has its downloads coordinator.
    Item {
        id: mediaLayer
        objectName: "mediaLayer"
        anchors.fill: webArea
        readonly property PageDownloadCoordinator coordinator: root.state.media.coordinator

        Repeater {
            model: mediaLayer.coordinator !== null ? 1 : 0
            delegate: Item {
                width: mediaLayer.width
                height: mediaLayer.height
                MediaDetectionPill {
                    objectName: "mediaPill"
                    controller: mediaLayer.coordinator.pill
                }
                DirectDownloadSheet {
                    objectName: "directDownloadSheet"
                    coordinator: mediaLayer.coordinator
                }
            }
        }
    }

    // The pill's add-to-playlist: the playlists, then "New playlist", which asks for a name. Each
    // dialog is made the first time it is asked for.
    Connections {
        target: root.state
        function onPlaylistChooserRequested() { playlistChooserSlot.ensure().show() }
    }
    LazyPopup {
        id: playlistChooserSlot
        Dialog {
            id: playlistChooser
            objectName: "playlistChooser"
            property var choices: []
            function show() {
                choices = root.state.media.playlistChoices()
                open()
            }
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            focus: true
            title: root.state.media.playlistText("vid_lp_pick_playlist_title")
            contentItem: ListView {
                implicitWidth: 300
                implicitHeight: Math.min(contentHeight, 360)
                clip: true
                model: playlistChooser.choices.length + 1
                delegate: ItemDelegate {
                    id: choice
                    required property int index
                    readonly property bool isNew: choice.index === playlistChooser.choices.length
                    objectName: choice.isNew ? "newPlaylistRow" : "playlistRow_" + choice.index
                    width: ListView.view.width
                    text: choice.isNew ? "+  " + root.state.media.playlistText("vid_lp_new_playlist")
                                       : playlistChooser.choices[choice.index].name
                    onClicked: {
                        playlistChooser.close()
                        if (choice.isNew)
                            playlistNamerSlot.open()
                        else
                            root.state.media.addPillVideoTo(playlistChooser.choices[choice.index].id)
                    }
                }
            }
        }
    }
    LazyPopup {
        id: playlistNamerSlot
        Dialog {
            id: playlistNamer
            objectName: "playlistNamer"
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            focus: true
            title: root.state.media.playlistText("vid_lp_name_playlist_title")
            onOpened: {
                nameField.text = ""
                nameField.forceActiveFocus()
            }
            contentItem: TextField {
                id: nameField
                objectName: "playlistNameField"
                implicitWidth: 280
                placeholderText: root.state.media.playlistText("vid_lp_name_playlist_hint")
                placeholderTextColor: ScreenTheme.colors.textSecondary
                onAccepted: playlistNamer.accept()
            }
            footer: DialogButtonBox {
                DialogButton { objectName: "cancelName"; text: root.state.media.playlistText("vid_lp_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
                DialogButton { objectName: "saveName"; text: root.state.media.playlistText("vid_lp_save"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            }
            onAccepted: root.state.media.addPillVideoToNewPlaylist(nameField.text)
        }
    }

    // The extension popup: a card over the dimmed window, placed and sized from the window and the
    // content's measured size; a tap outside closes it.
    Repeater {
        objectName: "extensionPopupLayer"
        model: root.state.extensionPopup !== null ? 1 : 0
        delegate: Item {
            Popup {
                id: panel
                objectName: "extensionPopupPanel"
                readonly property ExtensionPopup popup: root.state.extensionPopup
                readonly property color cardColor: ThemeColorService.colorsFor(root.dark).card
                readonly property var layout: {
                    panel.popup.measuredSize
                    return panel.popup.panelLayout(panel.parent ? panel.parent.width : 0, panel.parent ? panel.parent.height : 0)
                }
                parent: Overlay.overlay
                modal: true
                focus: true
                dim: true
                closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
                padding: 0
                x: panel.layout.x
                y: panel.layout.y
                width: panel.layout.width
                height: panel.layout.height
                Overlay.modal: Rectangle { color: ThemeColorService.colorsFor(root.dark).scrim }
                background: Rectangle {
                    objectName: "extensionPopupCard"
                    radius: 16
                    color: panel.cardColor
                    border.color: ThemeColorService.colorsFor(root.dark).hairline
                }
                Component.onCompleted: panel.open()
                onClosed: root.state.extensionRuntime.closeExtensionPopup()

                contentItem: Item {
                    clip: true
                    TabWebView {
                        objectName: "extensionPopupView"
                        anchors.fill: parent
                        controller: panel.popup.controller
                    }
                    Rectangle {
                        objectName: "extensionPopupCover"
                        anchors.fill: parent
                        radius: 16
                        color: panel.cardColor
                        opacity: panel.popup.loading ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: 220 } }
                        // Takes every press while loading; lets them through once faded.
                        MouseArea {
                            anchors.fill: parent
                            enabled: panel.popup.loading
                        }
                        Column {
                            anchors.centerIn: parent
                            spacing: 12
                            Image {
                                id: popupIcon
                                anchors.horizontalCenter: parent.horizontalCenter
                                visible: popupIcon.status === Image.Ready
                                source: panel.popup.iconSource
                                width: 40
                                height: 40
                                sourceSize.width: 40
                                sourceSize.height: 40
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                visible: popupIcon.status !== Image.Ready
                                text: "\u{1F9E9}"
                                font.pixelSize: 36
                                color: root.accent
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: panel.popup.name
                                font.pointSize: 13
                                font.weight: Font.DemiBold
                                color: ThemeColorService.colorsFor(root.dark).textSecondary
                            }
                            BusyIndicator {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 22
                                height: 22
                                running: panel.popup.loading
                                Material.accent: root.accent
                            }
                        }
                    }
                    RoundButton {
                        objectName: "extensionPopupPromote"
                        visible: panel.layout.promote
                        width: 38
                        height: 38
                        anchors.top: parent.top
                        anchors.topMargin: 6
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        text: "\u2922"
                        onClicked: panel.popup.promote()
                    }
                }
            }
        }
    }
}
