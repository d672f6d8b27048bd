pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Show Video Menu": the quick actions of a long press on a video.
SubPage {
    id: page
    objectName: "showVideoMenuPage"
    title: page.b("video_menu_tile_title")
    function b(key) { return Catalog.text("browser_extra", key) }

    SubLabel { text: page.b("video_menu_section_header"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        PrefSwitch {
            setting: "showVideoMenu"
            dark: page.dark
            iconName: "queue_music_rounded"
            title: page.b("video_menu_tile_title")
        }
    }
    VideoMenuIllustration {
        Layout.topMargin: 16
        dark: page.dark
        textColor: page.textColor
        captionColor: page.captionColor
    }
    Label {
        Layout.topMargin: 12
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        Layout.fillWidth: true
        text: page.b("video_menu_explainer")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: page.textColor
    }
}
