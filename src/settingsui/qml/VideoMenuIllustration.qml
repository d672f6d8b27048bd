pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// A picture of the long-press menu of a video.
Rectangle {
    id: picture
    property bool dark: false
    property color textColor: ScreenTheme.colors.text
    property color captionColor: ScreenTheme.colors.textSecondary
    function b(key) { return Catalog.text("browser_extra", key) }

    component IllustrationRow: RowLayout {
        id: row
        property string iconName
        property string text
        Layout.fillWidth: true
        Label { Layout.fillWidth: true; text: row.text; textFormat: Text.PlainText; font.pixelSize: 13; font.weight: Font.DemiBold; color: picture.textColor }
        SettingsIcon { name: row.iconName; size: 18; color: SettingsKit.alpha(picture.textColor, 0.85) }
    }

    Layout.fillWidth: true
    implicitHeight: inner.implicitHeight + 40
    radius: 14
    color: ThemeColorService.colorsFor(picture.dark).chip

    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: inner.implicitHeight + 26
            radius: 10
            color: ThemeColorService.colorsFor(picture.dark).card
            ColumnLayout {
                id: inner
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 12
                spacing: 0
                Label { text: picture.b("video_options_video_controls_header"); textFormat: Text.PlainText; font.pixelSize: 11; font.weight: Font.Bold; font.letterSpacing: 0.6; color: picture.captionColor }
                IllustrationRow { Layout.topMargin: 10; iconName: "queue_music_rounded"; text: picture.b("vid_lp_add_to_playlist") }
                IllustrationRow { Layout.topMargin: 6; iconName: "download_rounded"; text: picture.b("vid_lp_add_and_download") }
            }
        }
        SettingsIcon { name: "touch_app_rounded"; size: 36; color: picture.captionColor }
    }
}
