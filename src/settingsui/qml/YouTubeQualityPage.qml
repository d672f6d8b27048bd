pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Video Quality": the preferred quality of the video player.
SubPage {
    id: page
    objectName: "youTubeQualityPage"
    title: page.b("yt_quality_tile_title")
    function b(key) { return Catalog.text("browser_extra", key) }

    VideoOptionsState { id: video }

    SubLabel { text: page.b("yt_quality_section_header"); color: page.captionColor }
    Repeater {
        model: video.qualityChoices
        delegate: RadioCard {
            id: choice
            required property var modelData
            objectName: "quality_" + choice.modelData.value
            dark: page.dark
            cardColor: page.cardColor
            titleColor: page.textColor
            subtitleColor: page.captionColor
            iconName: choice.modelData.icon
            title: choice.modelData.title
            subtitle: choice.modelData.subtitle
            selected: video.preferredQuality === choice.modelData.value
            onClicked: video.setPreferredQuality(choice.modelData.value)
        }
    }
    ExplainerCard {
        Layout.topMargin: 16
        background: page.cardColor
        textColor: page.textColor
        iconName: "high_quality_rounded"
        iconColor: ThemeColorService.accent
        title: page.b("yt_quality_tile_title")
        body: page.b("yt_quality_explainer")
    }
}
