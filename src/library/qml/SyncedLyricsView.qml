pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// Time-stamped lyrics that follow playback: the sung line is highlighted and kept at about 38 %
// of the height; a scroll by hand pauses following for 2.5 s; a tapped line is sought to.
ListView {
    id: list
    objectName: "syncedLyricsView"
    required property var lines
    property real positionMs: 0
    property color accent: ThemeColorService.accent
    property color textColor: ScreenTheme.colors.text
    property color mutedColor: ScreenTheme.colors.textSecondary
    // The sheet ends the list with the track card.
    property Component card: null
    signal seekRequested(real positionMs)

    clip: true
    leftMargin: 22
    rightMargin: 22
    // How far the top and bottom fade out (below); the first and last rows come to rest clear of it.
    readonly property real fadeEdge: Math.round(list.height * 0.08)
    topMargin: Math.max(8, list.fadeEdge)
    bottomMargin: Math.max(36, list.fadeEdge + 8)
    // The badge, the lines, the card.
    model: list.lines.length + 1 + (list.card ? 1 : 0)
    // Rows beyond this margin are not built, and a line whose row is not built is not scrolled to.
    cacheBuffer: 200

    SyncedLyricsViewState {
        id: follow
        lines: list.lines
        positionMs: Math.round(list.positionMs)
        // After the frame, so that the rows' places are current.
        onScrollRequested: index => Qt.callLater(list.scrollToLine, index)
        onSeekRequested: ms => list.seekRequested(ms)
    }

    function scrollToLine(index) {
        const row = list.itemAtIndex(index + 1)
        if (!row || index >= list.lines.length)
            return
        // Offsets counted from the list's top inset.
        const offset = list.contentY + list.topMargin
        const target = follow.scrollTarget(row.y - list.contentY, offset, list.height)
        follow.autoScrolling = true
        glide.to = target - list.topMargin
        glide.restart()
    }
    NumberAnimation {
        id: glide
        target: list
        property: "contentY"
        duration: 420
        easing.type: Easing.OutCubic
        onStopped: follow.autoScrolling = false
    }
    onMovementStarted: follow.onUserScroll()
    onContentYChanged: if (list.moving) follow.onUserScroll()

    delegate: Item {
        id: row
        required property int index
        readonly property bool isLine: row.index >= 1 && row.index <= list.lines.length
        readonly property int line: row.index - 1
        objectName: row.isLine ? "lyricLine" + row.line : row.index === 0 ? "lyricsBadgeRow" : "lyricsCardRow"
        width: list.width - list.leftMargin - list.rightMargin
        height: row.isLine ? tile.implicitHeight : row.index === 0 ? badge.implicitHeight : cardLoader.height + 24

        LyricsBadge {
            id: badge
            visible: row.index === 0
            label: Catalog.text("audio_player_chrome", "lyrics_synced_badge")
            accent: list.accent
            muted: list.mutedColor
        }
        LyricLineTile {
            id: tile
            visible: row.isLine
            width: row.width
            text: row.isLine ? list.lines[row.line].text : ""
            active: row.line === follow.activeIndex
            past: row.line < follow.activeIndex
            accent: list.accent
            textColor: list.textColor
            mutedColor: list.mutedColor
            onTapped: follow.tapLine(row.line)
        }
        Loader {
            id: cardLoader
            y: 24
            width: row.width
            active: !row.isLine && row.index > 0
            sourceComponent: list.card
        }
    }

    // The top and bottom fadeEdge fade out.
    layer.enabled: true
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: list.width
            height: list.height
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: list.height > 0 ? list.fadeEdge / list.height : 0; color: ScreenTheme.colors.onVideo }
                GradientStop { position: list.height > 0 ? 1 - list.fadeEdge / list.height : 1; color: ScreenTheme.colors.onVideo }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
    }
}
