pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The hub's Browser card: fourteen tiles to every browser settings page.
Card {
    id: section
    required property SettingsPageState hub
    property bool bottomNav: false

    function s(key) { return Catalog.text("settings", key) }
    function b(key) { return Catalog.text("browser_extra", key) }

    Tile {
        objectName: "searchTile"
        dark: section.dark
        iconName: "search_rounded"
        title: section.s("search_label")
        subtitle: section.hub.searchSubtitle
        onClicked: section.hub.openDestination("search_engine")
        Image {
            width: 18
            height: 18
            sourceSize: Qt.size(36, 36)
            source: section.hub.searchIconUrl
            visible: status === Image.Ready
            asynchronous: true
        }
        SettingsIcon { name: "chevron_right_rounded"; size: 14; color: SettingsKit.chevron(section.dark, SettingsKit.revision) }
    }
    Divider { dark: section.dark }
    Tile {
        objectName: "safetyTile"
        dark: section.dark
        iconName: "shield_outlined"
        title: section.s("safety_center_title")
        subtitle: section.s("safety_center_subtitle")
        onClicked: section.hub.openDestination("safety")
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "key_rounded"
        title: section.s("passwords_section")
        subtitle: section.s("passwords_sub")
        onClicked: section.hub.openDestination("passwords")
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "import_export_rounded"
        title: Catalog.text("data_transfer", "backup_data_title")
        subtitle: Catalog.text("data_transfer", "backup_data_sub")
        onClicked: section.hub.openDestination("backup")
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "link_rounded"
        title: Catalog.text("links_urls", "title")
        subtitle: Catalog.text("links_urls", "subtitle")
        onClicked: section.hub.openDestination("links_urls")
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "text_fields_rounded"
        title: section.s("display_section")
        subtitle: section.s("display_sub")
        onClicked: section.hub.openDestination("display")
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "download_rounded"
        title: section.s("downloads_section")
        subtitle: section.s("downloads_sub")
        onClicked: section.hub.openDestination("downloads")
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "play_circle_rounded"
        title: section.b("video_options_section_label")
        subtitle: section.b("video_options_section_sub")
        onClicked: section.hub.openDestination("video_options")
    }
    Divider { dark: section.dark }
    Tile {
        objectName: "navigationTile"
        dark: section.dark
        iconName: "navigation_rounded"
        title: section.s("navigation_section")
        subtitle: section.bottomNav ? section.s("bottom_nav_sub") : section.s("navigation_sub")
        onClicked: section.hub.openDestination("navigation")
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "tune_rounded"
        title: section.b("toolbar_section_label")
        subtitle: section.b("toolbar_section_sub")
        onClicked: section.hub.openDestination("toolbar")
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "keyboard_rounded"
        objectName: "keyboardShortcutsTile"
        title: Catalog.text("desktop_menu", "keyboard_shortcuts")
        onClicked: section.hub.openNeighbour("KeyboardShortcuts")
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "extension_rounded"
        title: SettingsKit.withBetaTag(Catalog.text("bookmark", "ext_title"))
        subtitle: Catalog.text("bookmark", "ext_empty_sub")
        onClicked: section.hub.openExtensionsSettings()
    }
    Divider { dark: section.dark }
    Tile {
        dark: section.dark
        iconName: "credit_card_rounded"
        title: Catalog.text("payment_methods", "pm_settings_entry")
        subtitle: Catalog.text("payment_methods", "pm_settings_subtitle")
        onClicked: section.hub.openPaymentMethods()
    }
    Divider { dark: section.dark }
    Tile {
        objectName: "siteSettingsTile"
        dark: section.dark
        iconName: "tune_rounded"
        title: Catalog.text("site_settings", "site_settings_entry")
        subtitle: Catalog.text("site_settings", "site_settings_entry_sub")
        onClicked: section.hub.openDestination("site_settings")
    }
}
