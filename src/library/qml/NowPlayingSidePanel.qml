pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Library
import Corvane.Ui

// The split layout's column beside the library: what plays now, its time and controls, and the
// way into the full-screen player; an empty card while nothing has been loaded.
Rectangle {
    id: panel
    property color accent: ThemeColorService.accent
    property color foreground: ScreenTheme.colors.text
    property color muted: ScreenTheme.colors.textSecondary
    readonly property alias panelState: now
    color: "transparent"

    NowPlayingSidePanelState { id: now }

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.margins: 12
        radius: 18
        color: ThemeColorService.faded(panel.foreground, 0.05)

        EmptyState {
            objectName: "sidePanelEmpty"
            visible: !now.hasItem
            anchors.centerIn: parent
            width: parent.width - 32
            codePoint: 0xe405
            title: Catalog.text("audio_player", "nothing_playing")
            message: Catalog.text("audio_player", "nothing_playing_hint")
            accent: panel.accent
            foreground: panel.foreground
        }

        TapHandler {
            enabled: now.hasItem
            onTapped: now.openFullPlayer()
        }

        ColumnLayout {
            visible: now.hasItem
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10
            Rectangle {
                id: art
                Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
                readonly property real side: Math.max(80, Math.min(card.width - 32, card.height - 280))
                Layout.preferredWidth: art.side
                Layout.preferredHeight: art.side
                radius: 14
                clip: true
                color: ThemeColorService.faded(panel.accent, 0.18)
                PlayerIcon {
                    anchors.centerIn: parent
                    visible: cover.status !== Image.Ready
                    codePoint: 0xe405
                    size: 48
                    color: ThemeColorService.faded(panel.accent, 0.6)
                }
                Image {
                    id: cover
                    anchors.fill: parent
                    source: now.artSource
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }
            Label {
                objectName: "sidePanelTitle"
                Layout.fillWidth: true
                text: now.title.length > 0 ? now.title : Catalog.text("audio_player_chrome", "queue_unknown_title")
                textFormat: Text.PlainText
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: panel.foreground
            }
            Label {
                Layout.fillWidth: true
                visible: now.artist.length > 0
                text: now.artist
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: panel.muted
            }
            Rectangle {
                Layout.fillWidth: true
                height: 3
                radius: 1.5
                color: ThemeColorService.faded(panel.foreground, 0.12)
                Rectangle {
                    width: parent.width * now.fraction
                    height: parent.height
                    radius: 1.5
                    color: panel.accent
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Label { objectName: "sidePanelElapsed"; text: now.elapsedText; font.pixelSize: 11; color: panel.muted }
                Item { Layout.fillWidth: true }
                Label { objectName: "sidePanelTotal"; text: now.totalText; font.pixelSize: 11; color: panel.muted }
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                CtrlBtn { codePoint: 0xe045; color: panel.foreground; toolTip: Catalog.text("audio_player", "previous"); onTapped: now.previous() }
                Item { Layout.fillWidth: true }
                Rectangle {
                    width: 52
                    height: 52
                    radius: 26
                    color: panel.accent
                    PlayerIcon { anchors.centerIn: parent; codePoint: now.playbackActive ? 0xe034 : 0xe037; size: 30; color: ThemeColorService.textOn(panel.accent) }
                    TapHandler { onTapped: now.playPause() }
                }
                Item { Layout.fillWidth: true }
                CtrlBtn { codePoint: 0xe044; color: panel.foreground; toolTip: Catalog.text("audio_player", "next"); onTapped: now.next() }
                Item { Layout.fillWidth: true }
            }
            Button {
                objectName: "openPlayerButton"
                Layout.fillWidth: true
                flat: true
                text: Catalog.text("browser_extra", "widget_open_player")
                onClicked: now.openFullPlayer()
            }
            Item { Layout.fillHeight: true }
        }
    }
}
