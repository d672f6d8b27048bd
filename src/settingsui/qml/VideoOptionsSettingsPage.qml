pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Video Options": the video toolbar and menu, background playback, the video-site options and
// quality, and the online video playlists.
SubPage {
    id: page
    objectName: "videoOptionsPage"
    title: page.b("video_options_page_title")
    function b(key) { return Catalog.text("browser_extra", key) }

    VideoOptionsState { id: video }

    SubLabel { text: page.b("video_options_video_controls_header"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        Tile {
            dark: page.dark
            iconName: "download_rounded"
            title: page.b("video_toolbar_tile_title")
            onClicked: page.open(SettingsKit.pageUrl("ShowVideoToolbarPage"), {})
        }
        Divider { dark: page.dark }
        Tile {
            dark: page.dark
            iconName: "queue_music_rounded"
            title: page.b("video_menu_tile_title")
            onClicked: page.open(SettingsKit.pageUrl("ShowVideoMenuPage"), {})
        }
    }
    Label {
        Layout.topMargin: 16
        Layout.bottomMargin: 24
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        Layout.fillWidth: true
        text: page.b("video_options_blurb")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: page.captionColor
    }

    SubLabel { text: page.b("video_options_video_controls_header"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        PrefSwitch {
            setting: "videoBackgroundContinue"
            dark: page.dark
            iconName: "play_circle_outline_rounded"
            title: page.b("video_bg_continue_title")
            subtitle: page.b("video_bg_continue_sub")
        }
    }

    SubLabel { Layout.topMargin: 24; text: page.b("video_options_youtube_header"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        Tile {
            dark: page.dark
            iconName: "headphones_rounded"
            title: page.b("youtube_background_play_title")
            onClicked: page.open(SettingsKit.pageUrl("ListenInBackgroundPage"), {})
        }
        Divider { dark: page.dark }
        PrefSwitch {
            setting: "youtubeAutoplayNext"
            dark: page.dark
            iconName: "skip_next_rounded"
            title: page.b("youtube_autoplay_next_title")
            subtitle: page.b("youtube_autoplay_next_sub")
        }
        Divider { dark: page.dark }
        Tile {
            dark: page.dark
            iconName: "tune_rounded"
            title: page.b("yt_option_tile_title")
            onClicked: page.open(SettingsKit.pageUrl("YouTubeOptionPage"), {})
        }
        Divider { dark: page.dark }
        Tile {
            objectName: "qualityTile"
            dark: page.dark
            iconName: "high_quality_rounded"
            title: page.b("yt_quality_tile_title")
            subtitle: video.qualityLabel
            onClicked: page.open(SettingsKit.pageUrl("YouTubeQualityPage"), {})
        }
    }

    SettingCard {
        Layout.topMargin: 24
        fill: page.cardColor
        Tile {
            dark: page.dark
            iconName: "videocam_outlined"
            title: page.b("online_playlists_page_title")
            onClicked: SettingsKit.openScreen("OnlineVideoPlaylists")
        }
    }
}
