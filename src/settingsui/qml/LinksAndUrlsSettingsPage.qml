pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Links & URLs": the full address, shared links, and which bookmarks show among saved links.
SubPage {
    id: page
    objectName: "linksAndUrlsPage"
    title: Catalog.text("links_urls", "title")
    function l(key) { return Catalog.text("links_urls", key) }

    LinksAndUrlsSettingsPageState { id: links }

    SubLabel { text: page.l("title"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        PrefSwitch {
            objectName: "fullUrlSwitch"
            setting: "showFullUrl"
            dark: page.dark
            iconName: "link_rounded"
            title: Catalog.text("settings", "view_full_url")
            subtitle: Catalog.text("settings", "view_full_url_sub")
        }
        Divider { dark: page.dark }
        PrefSwitch {
            setting: "openSharedUrlsDirectly"
            dark: page.dark
            iconName: "open_in_new_rounded"
            title: page.l("open_shared_directly")
            subtitle: page.l("open_shared_directly_sub")
        }
    }

    SubLabel { Layout.topMargin: 18; text: page.l("include_bookmarks"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        SwitchTile {
            objectName: "bookmarkBridgeSwitch"
            dark: page.dark
            iconName: "bookmarks_rounded"
            title: page.l("include_bookmarks")
            subtitle: page.l("include_bookmarks_sub")
            isOn: links.includeBookmarks
            onToggled: value => links.setBookmarkBridge(value)
        }
        Divider { visible: links.chooserShown; dark: page.dark }
        Tile {
            objectName: "chooseBookmarksTile"
            visible: links.chooserShown
            dark: page.dark
            iconName: "bookmark_add_outlined"
            title: page.l("choose_bookmarks")
            subtitle: links.chooserSubtitle
            onClicked: links.chooseBookmarks()
        }
    }
}
