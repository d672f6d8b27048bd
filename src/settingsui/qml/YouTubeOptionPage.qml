pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Video site options": recommendations and Shorts taken off the video site's pages.
SubPage {
    id: page
    objectName: "youTubeOptionPage"
    title: page.b("yt_option_tile_title")
    function b(key) { return Catalog.text("browser_extra", key) }

    SubLabel { text: page.b("yt_option_section_header"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        PrefSwitch {
            setting: "ytRemoveRecommendations"
            dark: page.dark
            iconName: "recommend_rounded"
            title: page.b("yt_remove_recs_title")
            subtitle: page.b("yt_remove_recs_sub")
        }
        Divider { dark: page.dark }
        PrefSwitch {
            setting: "ytRemoveShorts"
            dark: page.dark
            iconName: "flash_off_rounded"
            title: page.b("yt_remove_shorts_title")
            subtitle: page.b("yt_remove_shorts_sub")
        }
    }
}
