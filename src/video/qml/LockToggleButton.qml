pragma ComponentBehavior: Bound
import QtQuick
import Corvane.I18n
import Corvane.Ui

// The lock over a playing video: a round padlock button, closed and ringed in the accent when
// locked, dimmed while locked unless its hint flashes.
Rectangle {
    id: lock
    property bool locked: false
    property bool hintVisible: false
    property color accent: ScreenTheme.colors.onVideo
    signal tapped()

    width: 44
    height: 44
    radius: 22
    color: ScreenTheme.colors.videoScrim
    border.width: lock.locked ? 2 : 0
    border.color: lock.accent
    opacity: lock.locked && !lock.hintVisible ? 0.45 : 1
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Accessible.role: Accessible.Button
    Accessible.name: Catalog.text("media_player", lock.locked ? "unlock_screen" : "lock_screen")

    VideoIcon {
        anchors.centerIn: parent
        codePoint: lock.locked ? 0xe897 : 0xe898 // lock, lock_open
        color: lock.locked ? lock.accent : ScreenTheme.colors.onVideo
    }
    MouseArea {
        anchors.fill: parent
        onClicked: lock.tapped()
    }
}
