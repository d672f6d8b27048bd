pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "YouTube background play": keeps the video site's media playing outside the app.
SubPage {
    id: page
    objectName: "listenInBackgroundPage"
    title: page.b("youtube_background_play_title")
    function b(key) { return Catalog.text("browser_extra", key) }

    VideoOptionsState { id: video }

    SubLabel { text: page.b("youtube_background_play_header"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        SwitchRow {
            objectName: "backgroundAudioSwitch"
            dark: page.dark
            iconName: "headphones_rounded"
            title: page.b("youtube_background_play_title")
            isOn: SettingsKit.prefs.backgroundAudioEnabled
            onToggled: value => video.setBackgroundAudio(value)
        }
    }
    ExplainerCard {
        Layout.topMargin: 16
        background: page.cardColor
        textColor: page.textColor
        iconName: "headphones_rounded"
        iconColor: ThemeColorService.accent
        title: page.b("youtube_background_play_title")
        body: page.b("youtube_background_play_explainer")
    }
}
