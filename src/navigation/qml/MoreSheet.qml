pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The More sheet: the app's main screens, a save-media card for a media link in the search field,
// the bottom search bar switch, the default-browser tile, the first favourites, saved links and
// recent history. Every action but the switch and "Quit app" closes the sheet first.
ResponsiveBottomSheet {
    id: sheet
    objectName: "moreSheet"

    property MainNavControllerState nav: null
    property bool dark: true
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property color accent: ScreenTheme.accentText
    property var savedLinks: []
    readonly property color textColor: ScreenTheme.colors.text
    signal downloadsRequested()
    signal settingsRequested()
    signal savedLinksRequested()
    signal videosRequested()

    backgroundColor: sheet.theme.card
    // Closing takes the sheet away at once: its actions open a screen under it, and a sheet still
    // fading out over that screen would take the screen's first click.
    exit: null
    constraintMaxHeight: sheet.windowHeight * 0.92
    onAboutToShow: {
        sheet.made = true
        sheet.savedLinks = sheet.nav ? sheet.nav.lists.moreSavedLinks() : []
        if (sheet.nav)
            sheet.nav.checkDefaultBrowser()
    }

    function t(key) { return Catalog.text("main_nav", key) }
    function then(action) {
        sheet.close()
        action()
    }

    // The body is made the first time the sheet opens.
    property bool made: false
    Repeater {
        model: sheet.made ? 1 : 0
        delegate: Column {
            width: sheet.contentItem.width
            spacing: 0
            Item {
                width: parent.width
                height: 20
                Rectangle { anchors.centerIn: parent; width: 40; height: 4; radius: 2; color: sheet.theme.divider }
            }
            // The quick row.
            Rectangle {
                anchors.left: parent.left
                anchors.leftMargin: 16
                width: parent.width - 32
                height: quick.implicitHeight + 24
                radius: 18
                color: Qt.tint(sheet.theme.card, sheet.theme.overlay)
                ColumnLayout {
                    id: quick
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        MoreButton { accent: sheet.accent; textColor: sheet.textColor; objectName: "moreHistory"; glyph: PlatformGlyphs.history; label: sheet.t("nav_history"); onClicked: sheet.then(function() { sheet.nav.handleNavUrl("corvane://history") }) }
                        MoreButton { accent: sheet.accent; textColor: sheet.textColor; objectName: "moreBookmarks"; glyph: PlatformGlyphs.bookmark; label: sheet.t("nav_bookmarks"); onClicked: sheet.then(function() { sheet.nav.handleNavUrl("corvane://bookmarks") }) }
                        MoreButton { accent: sheet.accent; textColor: sheet.textColor; objectName: "moreQuit"; glyph: PlatformGlyphs.stock("power_settings_new"); label: sheet.t("nav_power_off"); onClicked: sheet.nav.confirmFullExit() }
                        MoreButton { accent: sheet.accent; textColor: sheet.textColor; objectName: "moreSaved"; glyph: PlatformGlyphs.link; label: sheet.t("nav_saved"); onClicked: sheet.then(function() { sheet.savedLinksRequested() }) }
                        MoreButton { accent: sheet.accent; textColor: sheet.textColor; objectName: "moreSettings"; glyph: PlatformGlyphs.settings; label: sheet.t("nav_settings"); onClicked: sheet.then(function() { sheet.settingsRequested() }) }
                        MoreButton { accent: sheet.accent; textColor: sheet.textColor; objectName: "moreAccount"; glyph: PlatformGlyphs.account; label: sheet.t("nav_account"); onClicked: sheet.then(function() { sheet.nav.handleNavUrl("corvane://account") }) }
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: ScreenTheme.colors.divider }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        MoreWideButton { accent: sheet.accent; textColor: sheet.textColor; dark: sheet.dark; objectName: "moreDownloads"; glyph: PlatformGlyphs.download; label: sheet.t("nav_downloads"); onClicked: sheet.then(function() { sheet.downloadsRequested() }) }
                        MoreWideButton { accent: sheet.accent; textColor: sheet.textColor; dark: sheet.dark; objectName: "moreAudio"; glyph: PlatformGlyphs.audio; label: Catalog.text("home", "audio_player"); onClicked: sheet.then(function() { sheet.nav.openAudioLibrary() }) }
                        MoreWideButton { accent: sheet.accent; textColor: sheet.textColor; dark: sheet.dark; objectName: "moreVideos"; glyph: PlatformGlyphs.playCircle; label: Catalog.text("home", "video_player"); onClicked: sheet.then(function() { sheet.videosRequested() }) }
                    }
                }
            }
            // A media link in the search field.
            Column {
                visible: sheet.nav !== null && sheet.nav.search.isMediaUrl
                width: parent.width
                MoreSectionLabel { accent: sheet.accent; text: sheet.t("more_save_media_section") }
                Rectangle {
                    id: saveMedia
                    objectName: "moreSaveMedia"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    width: parent.width - 32
                    height: 60
                    radius: 14
                    color: Qt.alpha(sheet.accent, 0.12)
                    Rectangle {
                        id: saveSquare
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36; height: 36; radius: 10
                        color: ThemeColorService.accentFill
                        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.download; size: 20; color: ThemeColorService.onAccent }
                    }
                    Column {
                        anchors.left: saveSquare.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: sheet.t("more_save_media"); font.pixelSize: 14; font.weight: Font.Medium; color: sheet.textColor }
                        Text {
                            objectName: "moreSaveMediaQuery"
                            width: parent.width
                            text: sheet.nav ? sheet.nav.search.shortQuery(sheet.nav.search.text.trim()) : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: sheet.accent
                        }
                    }
                    function save() {
                        const query = sheet.nav.search.text.trim()
                        sheet.then(function() { sheet.nav.openMediaSaver(query) })
                    }
                    KeyStop { name: sheet.t("more_save_media"); onActivated: saveMedia.save() }
                    TapHandler { onTapped: saveMedia.save() }
                }
            }
            // The bottom search bar switch.
            Item {
                width: parent.width
                height: 56
                GlyphIcon { id: barGlyph; anchors.left: parent.left; anchors.leftMargin: 20; anchors.verticalCenter: parent.verticalCenter; glyph: PlatformGlyphs.stock("keyboard_double_arrow_down"); size: 20; color: sheet.accent }
                Text {
                    anchors.left: barGlyph.right
                    anchors.leftMargin: 12
                    anchors.right: barSwitch.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.t("more_bottom_bar")
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: sheet.textColor
                }
                Switch {
                    id: barSwitch
                    objectName: "moreBottomBar"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    checked: sheet.nav !== null && sheet.nav.lists.bottomLayout
                    onToggled: {
                        sheet.nav.lists.setBottomBar(barSwitch.checked)
                        sheet.close()
                    }
                }
            }
            // The default-browser tile, while the app is not (or not yet known to be) the default.
            Rectangle {
                objectName: "defaultBrowserTile"
                visible: sheet.nav !== null && sheet.nav.isDefaultBrowser !== 1
                anchors.left: parent.left
                anchors.leftMargin: 16
                width: parent.width - 32
                height: visible ? 60 : 0
                radius: 14
                color: ThemeColorService.accentGlow
                Rectangle {
                    id: globeSquare
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36; height: 36; radius: 10
                    color: ThemeColorService.accentFill
                    GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.globe; size: 20; color: ThemeColorService.onAccent }
                }
                Column {
                    anchors.left: globeSquare.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 36
                    anchors.verticalCenter: parent.verticalCenter
                    Text { width: parent.width; elide: Text.ElideRight; text: sheet.t("default_browser"); font.pixelSize: 14; font.weight: Font.Medium; color: sheet.accent }
                    Text { width: parent.width; elide: Text.ElideRight; text: sheet.t("default_browser_android"); font.pixelSize: 12
                           color: ThemeColorService.textOn(Qt.tint(sheet.backgroundColor, ThemeColorService.accentGlow)) }
                }
                GlyphIcon { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; glyph: PlatformGlyphs.chevronRight; size: 18; color: sheet.accent }
                KeyStop { name: sheet.t("default_browser"); onActivated: sheet.nav.requestDefaultBrowser() }
                TapHandler { onTapped: sheet.nav.requestDefaultBrowser() }
            }
            // Favourites.
            Column {
                visible: sheet.nav !== null && sheet.nav.lists.bookmarks.length > 0
                width: parent.width
                spacing: 6
                MoreSectionLabel { accent: sheet.accent; text: sheet.t("more_favourites") }
                Repeater {
                    model: sheet.nav ? sheet.nav.lists.bookmarks.slice(0, 5) : []
                    delegate: UrlRow {
                        required property var modelData
                        x: 16
                        width: sheet.width - 32
                        accent: sheet.accent
                        dark: sheet.dark
                        objectName: "moreFavourite"
                        title: modelData.title || modelData.url
                        subtitle: sheet.nav.lists.domainOf(modelData.url)
                        glyph: PlatformGlyphs.bookmark
                        onClicked: { const target = modelData.url; sheet.then(function() { sheet.nav.handleNavUrl(target) }) }
                    }
                }
            }
            // Saved links.
            Column {
                visible: sheet.savedLinks.length > 0
                width: parent.width
                spacing: 6
                Item {
                    width: parent.width
                    height: savedLabel.implicitHeight
                    MoreSectionLabel { accent: sheet.accent; id: savedLabel; text: sheet.t("more_saved_links") }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.bottom: parent.bottom
                        bottomPadding: 6
                        text: sheet.t("more_manage")
                        font.pixelSize: 12
                        color: sheet.accent
                        KeyStop { name: sheet.t("more_manage"); onActivated: sheet.then(function() { sheet.savedLinksRequested() }) }
                        TapHandler { onTapped: sheet.then(function() { sheet.savedLinksRequested() }) }
                    }
                }
                Repeater {
                    model: sheet.savedLinks.slice(0, 5)
                    delegate: UrlRow {
                        required property var modelData
                        x: 16
                        width: sheet.width - 32
                        accent: sheet.accent
                        dark: sheet.dark
                        title: modelData.name
                        subtitle: sheet.nav.lists.domainOf(modelData.url)
                        glyph: PlatformGlyphs.link
                        onClicked: { const target = modelData.url; sheet.then(function() { sheet.nav.handleNavUrl(target) }) }
                    }
                }
            }
            // Recent history: the first three days, five visits each.
            Column {
                visible: sheet.nav !== null && sheet.nav.lists.history.length > 0
                width: parent.width
                Item {
                    width: parent.width
                    height: historyLabel.implicitHeight
                    MoreSectionLabel { accent: sheet.accent; id: historyLabel; text: sheet.t("more_recent_history") }
                    Text {
                        objectName: "moreViewAllHistory"
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.bottom: parent.bottom
                        bottomPadding: 6
                        text: sheet.t("more_view_all")
                        font.pixelSize: 12
                        color: sheet.accent
                        KeyStop { name: sheet.t("more_view_all"); onActivated: sheet.then(function() { sheet.nav.handleNavUrl("corvane://history") }) }
                        TapHandler { onTapped: sheet.then(function() { sheet.nav.handleNavUrl("corvane://history") }) }
                    }
                }
                Repeater {
                    model: sheet.nav ? sheet.nav.lists.historyGroups.slice(0, 3) : []
                    delegate: Column {
                        id: day
                        required property var modelData
                        width: sheet.width
                        Text { textFormat: Text.PlainText; anchors.left: parent.left; anchors.leftMargin: 20; topPadding: 6; bottomPadding: 4; text: day.modelData.label; font.pixelSize: 11; color: ScreenTheme.colors.textSecondary }
                        Repeater {
                            model: day.modelData.items.slice(0, 5)
                            delegate: Item {
                                id: visitRow
                                objectName: "moreHistoryRow"
                                required property var modelData
                                width: sheet.width
                                height: 46
                                LibraryRowBadge {
                                    anchors.left: parent.left
                                    anchors.leftMargin: 20
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 32; height: 32; radius: 16
                                    filled: true
                                    fontSize: 14
                                    initial: visitRow.modelData.initial
                                    tint: visitRow.modelData.color
                                }
                                Column {
                                    anchors.left: parent.left
                                    anchors.leftMargin: 64
                                    width: parent.width - 84
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text { width: parent.width; text: visitRow.modelData.shownTitle; textFormat: Text.PlainText; horizontalAlignment: Text.AlignLeft; elide: Text.ElideRight; font.pixelSize: 13; color: sheet.textColor }
                                    Text { width: parent.width; text: visitRow.modelData.domain; textFormat: Text.PlainText; horizontalAlignment: Text.AlignLeft; elide: Text.ElideRight; font.pixelSize: 11; color: ScreenTheme.colors.textSecondary }
                                }
                                function open() {
                                    const target = visitRow.modelData.url
                                    sheet.then(function() { sheet.nav.handleNavUrl(target) })
                                }
                                KeyStop { name: visitRow.modelData.shownTitle; onActivated: visitRow.open() }
                                TapHandler { onTapped: visitRow.open() }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 20 }
        }
    }
}
