// Not bound: Qt 6.4 refuses to let a Loader make a bound component ("outside its creation
// context"), and the side panels and the lyrics views are made that way.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// What a lyrics lookup shows, for the sheet and the inline panel alike: the loader while it runs,
// then the synced or plain lyrics, or a notice (failed, instrumental, not found) with a retry.
Item {
    id: area
    required property LyricsLookupState lookup
    property real positionMs: 0
    property color accent: ThemeColorService.accent
    property color textColor: ScreenTheme.colors.text
    property color mutedColor: ScreenTheme.colors.textSecondary
    property bool dark: true
    // The sheet shows the track card after the lyrics; the panel does not.
    property bool withCard: false
    signal seekRequested(real positionMs)

    function chrome(key) { return Catalog.text("audio_player_chrome", key) }

    Component {
        id: trackCard
        TrackInfoCard {
            title: area.lookup.resultTitle
            artist: area.lookup.resultArtist
            album: area.lookup.album
            providerLabel: area.lookup.providerLabel
            dark: area.dark
        }
    }

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: {
            switch (area.lookup.view) {
            case LyricsLookupState.Loading: return loading
            case LyricsLookupState.Synced: return synced
            case LyricsLookupState.Plain: return plain
            default: return notice
            }
        }
    }

    Component {
        id: loading
        ColumnLayout {
            objectName: "lyricsLoading"
            spacing: 0
            Item { Layout.fillHeight: true }
            EqualizerLoader {
                Layout.alignment: Qt.AlignHCenter
                size: 34
                color: area.accent
            }
            Item { implicitHeight: 18 }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: area.chrome("lyrics_loading")
                font.pixelSize: 16
                font.bold: true
                color: area.textColor
            }
            Item { implicitHeight: 6 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: area.chrome("lyrics_loading_message")
                font.pixelSize: 13
                color: area.mutedColor
            }
            Item { Layout.fillHeight: true }
        }
    }
    Component {
        id: synced
        SyncedLyricsView {
            lines: area.lookup.lines
            positionMs: area.positionMs
            accent: area.accent
            textColor: area.textColor
            mutedColor: area.mutedColor
            card: area.withCard ? trackCard : null
            onSeekRequested: ms => area.seekRequested(ms)
        }
    }
    Component {
        id: plain
        PlainLyricsView {
            lyrics: area.lookup.plainLyrics
            accent: area.accent
            textColor: area.textColor
            mutedColor: area.mutedColor
            card: area.withCard ? trackCard : null
        }
    }
    Component {
        id: notice
        ColumnLayout {
            id: empty
            objectName: "lyricsNotice"
            readonly property int view: area.lookup.view
            readonly property int icon: empty.view === LyricsLookupState.Failed ? 0xe2c1 // cloud_off
                                      : empty.view === LyricsLookupState.Instrumental ? 0xe405 // music_note
                                      : 0xe8b6 // search
            readonly property string title: area.chrome(empty.view === LyricsLookupState.Failed ? "lyrics_error_title"
                                            : empty.view === LyricsLookupState.Instrumental ? "lyrics_instrumental"
                                            : "lyrics_not_found")
            readonly property string message: area.chrome(empty.view === LyricsLookupState.Failed ? "lyrics_error_message"
                                              : empty.view === LyricsLookupState.Instrumental ? "lyrics_instrumental_message"
                                              : "lyrics_not_found_message")
            spacing: 0
            Item { Layout.fillHeight: true }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 74
                implicitHeight: 74
                radius: 37
                color: ThemeColorService.faded(area.accent, 0.12)
                // In the text colour: the accent's tint behind it may be laid over a tinted ground.
                PlayerIcon { anchors.centerIn: parent; codePoint: empty.icon; size: 34; color: area.textColor }
            }
            Item { implicitHeight: 18 }
            Label {
                textFormat: Text.PlainText
                objectName: "lyricsNoticeTitle"
                Layout.fillWidth: true
                Layout.leftMargin: 30
                Layout.rightMargin: 30
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: empty.title
                font.pixelSize: 18
                font.weight: Font.ExtraBold
                color: area.textColor
            }
            Item { implicitHeight: 8 }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: 30
                Layout.rightMargin: 30
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeight: 1.35
                text: empty.message
                font.pixelSize: 13
                color: area.mutedColor
            }
            Item { implicitHeight: 20 }
            Rectangle {
                objectName: "lyricsRetry"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: retryRow.implicitWidth + 36
                implicitHeight: 44
                radius: 22
                color: area.accent
                Row {
                    id: retryRow
                    anchors.centerIn: parent
                    spacing: 8
                    PlayerIcon { codePoint: 0xe5d5; size: 18; color: ThemeColorService.textOn(area.accent) } // refresh
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: area.chrome("lyrics_retry")
                        font.bold: true
                        color: ThemeColorService.textOn(area.accent)
                    }
                }
                TapHandler { onTapped: area.lookup.retry() }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
