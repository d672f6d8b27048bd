pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Navigation": the bottom navigation bar and the default-browser request, both the hub's.
SubPage {
    id: page
    objectName: "navigationSettingsPage"
    required property SettingsPageState hub
    title: page.s("navigation_section")
    function s(key) { return Catalog.text("settings", key) }

    NavSetState {
        id: nav
        Component.onCompleted: nav.bottomNav = page.hub.bottomNav
        onFlipped: value => page.hub.toggleBottomNav(value)
    }

    SubLabel { text: page.s("toolbar_section"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        SwitchRow {
            objectName: "bottomNavSwitch"
            dark: page.dark
            iconName: "keyboard_double_arrow_down_rounded"
            title: page.s("bottom_nav")
            subtitle: page.s("bottom_nav_sub")
            isOn: nav.bottomNav
            onToggled: value => nav.flip(value)
        }
    }

    SubLabel { Layout.topMargin: 16; text: page.s("default_browser"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        SimpleTile {
            objectName: "defaultBrowserTile"
            dark: page.dark
            iconName: "public_rounded"
            title: page.s("set_default_browser")
            subtitle: page.s("set_default_desc")
            titleColor: page.textColor
            subtitleColor: page.captionColor
            onClicked: page.hub.setDefaultBrowser()
        }
    }
}
