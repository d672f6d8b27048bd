pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Downloads": opening finished files, Wi-Fi only, copied-link detection, and clearing browsing
// data (the hub's dialog, shown once this page has left).
SubPage {
    id: page
    objectName: "downloadsSettingsPage"
    title: page.s("downloads_section")
    property SettingsPageState hub: null
    // The page has left; the hub shows its clear-data dialog.
    signal clearDataRequested()
    function s(key) { return Catalog.text("settings", key) }

    QuickDownloaderSettingsState { id: quick }

    SubLabel { text: page.s("behaviour_section"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        PrefSwitch {
            setting: "autoOpenDownloads"
            dark: page.dark
            iconName: "open_in_new_rounded"
            title: page.s("open_after_download")
            subtitle: page.s("open_after_download_sub")
        }
        Divider { dark: page.dark }
        PrefSwitch {
            setting: "downloadOnWifiOnly"
            dark: page.dark
            iconName: "wifi_rounded"
            title: page.s("wifi_only")
            subtitle: page.s("wifi_only_sub")
        }
        Divider { dark: page.dark }
        SwitchTile {
            objectName: "clipboardSwitch"
            dark: page.dark
            iconName: "content_paste_search_rounded"
            title: Catalog.text("browser_extra", "clipboard_detect_title")
            subtitle: Catalog.text("browser_extra", "clipboard_detect_subtitle")
            isOn: quick.clipboardDetect
            onToggled: value => quick.setClipboardDetect(value)
        }
    }

    SubLabel { Layout.topMargin: 16; text: page.s("data_label"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        SimpleTile {
            objectName: "downloadsClearData"
            dark: page.dark
            iconName: "history_rounded"
            title: page.s("clear_browsing_data")
            subtitle: page.s("clear_history_desc")
            titleColor: page.textColor
            subtitleColor: page.captionColor
            onClicked: {
                page.close()
                page.clearDataRequested()
            }
        }
    }
}
