pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvane.Media
import Corvane.Ui
import Corvane.I18n

// The floating media pill over the web area: download (and add to playlist), a close badge, and a
// place the user can drag it to. Fills its parent (the browser page's overlay stack) and places
// itself inside it.
Item {
    id: root
    required property MediaPillController controller
    property color accent: ThemeColorService.accent
    property color accentDark: ThemeColorService.accentDark
    property real bottomInset: 0
    readonly property bool shown: controller.visible
    readonly property alias pill: pill
    readonly property alias downloadButton: downloadButton
    readonly property alias closeBadge: closeBadge

    anchors.fill: parent

    MediaDetectionBannerState {
        id: place
        optionalButtons: root.controller.hasAddToPlaylist ? 1 : 0
        Component.onCompleted: {
            setBottomInset(root.bottomInset)
            loadPosition()
        }
    }
    onBottomInsetChanged: place.setBottomInset(bottomInset)

    // Appearing fades and grows in; a dismissal plays it backwards and only then acts.
    property bool leaving: false
    property var pendingAction: null
    function leave(action) {
        if (leaving)
            return
        leaving = true
        pendingAction = action
    }

    Rectangle {
        id: pill
        visible: root.shown || root.leaving
        height: 48
        width: row.implicitWidth + 12
        radius: 24
        x: root.width - width - place.rightOffset
        y: root.height - height - place.base - place.lift
        transformOrigin: Item.BottomRight
        opacity: root.shown && !root.leaving ? 1 : 0
        scale: (root.shown && !root.leaving ? 1 : 0.6) * (place.dragging ? 1.06 : 1)
        Behavior on opacity { NumberAnimation { duration: 360; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: place.dragging ? 140 : 360; easing.type: Easing.OutBack } }
        onOpacityChanged: {
            if (root.leaving && opacity === 0) {
                const action = root.pendingAction
                root.leaving = false
                root.pendingAction = null
                if (action)
                    action()
            }
        }
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.accent }
            GradientStop { position: 1; color: root.accentDark }
        }

        DragHandler {
            id: drag
            target: null
            property point last
            onActiveChanged: {
                if (active) {
                    last = centroid.scenePosition
                    place.beginDrag()
                } else {
                    place.endDrag()
                }
            }
            onCentroidChanged: {
                if (!active)
                    return
                const p = centroid.scenePosition
                place.dragBy(p.x - last.x, p.y - last.y, root.width, root.height)
                last = p
            }
        }

        Row {
            id: row
            x: 6
            height: parent.height
            ToolButton {
                objectName: "addToPlaylistButton"
                visible: root.controller.hasAddToPlaylist
                width: 40
                height: 48
                font.family: "Material Icons Round"
                font.pixelSize: 22
                text: String.fromCodePoint(0xe03d) // queue_music
                Material.foreground: ThemeColorService.textOn(root.accent)
                ToolTip.visible: hovered
                ToolTip.text: Catalog.text("audio_player", "add_to_playlist")
                onClicked: root.controller.addToPlaylist()
            }
            ToolButton {
                id: downloadButton
                width: 52
                height: 48
                font.family: "Material Icons Round"
                font.pixelSize: 30
                // The icon font's code points: a ligature name would be cut short by the label's
                // elision before it is shaped into its icon.
                text: String.fromCodePoint(root.controller.audioGlyph ? 0xe405 : 0xf090) // music_note, download
                Material.foreground: ThemeColorService.textOn(root.accent)
                ToolTip.visible: hovered
                ToolTip.text: Catalog.text("floating", "fqd_btn_download")
                onClicked: root.leave(function() { root.controller.download(); root.controller.dismiss() })
            }
        }

        Rectangle {
            id: closeBadge
            width: 22
            height: 22
            radius: 11
            x: parent.width - width + 6
            y: -6
            color: ScreenTheme.colors.videoShade
            border.width: 1.2
            border.color: ScreenTheme.colors.onVideoQuiet
            Text {
                anchors.centerIn: parent
                font.family: "Material Icons Round"
                font.pixelSize: 14
                color: ScreenTheme.colors.onVideo
                text: String.fromCodePoint(0xe5cd) // close
            }
            TapHandler {
                onTapped: root.leave(function() { root.controller.dismiss() })
            }
        }
    }
}
