pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Show Video Toolbar": the floating download button of the quick downloader.
SubPage {
    id: page
    objectName: "showVideoToolbarPage"
    title: page.b("video_toolbar_tile_title")
    function b(key) { return Catalog.text("browser_extra", key) }

    QuickDownloaderSettingsState { id: quick }

    SubLabel { text: page.b("video_toolbar_section_header"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        SwitchRow {
            objectName: "floatingButtonSwitch"
            dark: page.dark
            iconName: "download_rounded"
            title: page.b("video_toolbar_tile_title")
            isOn: quick.floatingButton
            onToggled: value => quick.setFloatingButton(value)
        }
    }
    ExplainerCard {
        Layout.topMargin: 16
        background: page.cardColor
        textColor: page.textColor
        iconName: "download_rounded"
        iconColor: ThemeColorService.accent
        title: page.b("video_toolbar_tile_title")
        body: page.b("video_toolbar_explainer")
    }
}
