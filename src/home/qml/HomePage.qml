pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Home
import Corvane.I18n
import Corvane.Ui

// Page 0 of the main navigation: the wordmark, search or paste, the twelve platform tiles, the
// quick downloader card, the newest saved links, the background's photo credit and the customise
// button. Transparent over a home background, so the main navigation's layer shows through.
Page {
    id: page
    objectName: "homePage"

    property HomeBackgroundNotifier homeBackground: null
    property bool dark: true
    readonly property var theme: page.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool bottomNav: false
    // The background the search field frosts (the main navigation's layer), and anything that
    // moves the page over it.
    property Item backdrop: null
    property real backdropShift: 0
    // There is somewhere to go back to: the search row then starts with a back arrow, and the
    // arrow asks for it with backRequested.
    property bool canGoBack: false
    readonly property bool withBackground: page.homeBackground !== null && page.homeBackground.revision >= 0
                                           && page.homeBackground.hasBackgroundFor(page.dark)
    readonly property color accent: ScreenTheme.accentText
    readonly property color pageColor: ScreenTheme.colors.scaffold
    readonly property color foreground: page.withBackground ? page.theme.onMedia : page.theme.text
    readonly property color cardColor: page.withBackground ? page.theme.glass : ScreenTheme.colors.card
    readonly property var credit: page.withBackground ? home.creditFor(page.homeBackground.themeFor(page.dark))
                                                      : ({shown: false})
    property alias state: home

    signal browserRequested(string url)
    signal galleryRequested(string filter)
    signal customiseRequested()
    signal backRequested()

    function t(key) { return Catalog.text("home", key) }

    background: Rectangle { color: page.withBackground ? "transparent" : page.pageColor }

    HomePageState {
        id: home
        onBrowserRequested: function(url) { page.browserRequested(url) }
        onGalleryRequested: function(filter) { page.galleryRequested(filter) }
    }
    Component.onCompleted: home.loadRecentLinks()
    onVisibleChanged: if (visible) home.loadRecentLinks()

    component SearchField: IconTextField {
        id: field
        objectName: "homeSearchField"
        placeholderText: page.t("search_or_paste")
        font.pixelSize: 15
        color: page.foreground
        placeholderTextColor: page.withBackground ? page.foreground : ScreenTheme.colors.textSecondary
        startPadding: 44
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        background: Item {
            implicitHeight: 48
            // Frosted over a background: the part of the background behind the field, blurred.
            Item {
                id: frost
                objectName: "homeSearchFrost"
                anchors.fill: parent
                visible: page.withBackground && page.backdrop !== null
                ShaderEffectSource {
                    id: behind
                    objectName: "homeSearchBehind"
                    anchors.fill: parent
                    visible: false
                    live: true
                    sourceItem: frost.visible ? page.backdrop : null
                    sourceRect: {
                        // What moves the field over the background.
                        void (page.backdropShift + page.width + page.height + field.x + field.y + field.width + field.height)
                        if (!frost.visible)
                            return Qt.rect(0, 0, 0, 0)
                        const at = frost.mapToItem(page.backdrop, 0, 0)
                        return Qt.rect(at.x, at.y, frost.width, frost.height)
                    }
                }
                Loader {
                    anchors.fill: parent
                    active: page.withBackground && page.backdrop !== null
                    source: "HomeSearchFrost.qml"
                    onLoaded: item.source = behind
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: page.cardColor
                border.width: 0.5
                border.color: page.withBackground ? page.theme.glassStroke : ScreenTheme.colors.divider
                GlyphIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: PlatformGlyphs.search
                    size: 20
                    color: ScreenTheme.colors.textSecondary
                }
            }
        }
        onAccepted: {
            const text = field.text
            if (text.trim() === "")
                return
            field.text = ""
            home.submitSearch(text)
        }
    }

    // The back arrow, when there is somewhere to go back to, then the search field.
    component SearchRow: Item {
        id: searchRow
        implicitHeight: rowField.implicitHeight
        ToolButton {
            id: back
            objectName: "homeBack"
            visible: page.canGoBack
            width: visible ? 40 : 0
            height: 48
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: Catalog.text("browser_ui", "go_back")
            contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: page.foreground }
            background: Item {}
            onClicked: page.backRequested()
        }
        // By anchors, which follow the reading direction: right to left the arrow leads on the right.
        SearchField {
            id: rowField
            anchors.left: back.right
            anchors.leftMargin: back.visible ? 4 : 0
            anchors.right: parent.right
        }
    }

    SearchRow {
        id: topSearch
        visible: !page.bottomNav
        y: 8
        anchors.left: parent.left
        anchors.leftMargin: page.canGoBack ? 8 : 20
        anchors.right: parent.right
        anchors.rightMargin: 20
    }

    Flickable {
        id: scroll
        anchors.top: topSearch.visible ? topSearch.bottom : parent.top
        anchors.bottom: bottomSearch.visible ? bottomSearch.top : parent.bottom
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: content.height + 120

        CenteredContent {
            id: content
            width: scroll.width
            height: column.implicitHeight
            maxWidth: 920

            Column {
                id: column
                width: parent.width
                Item { width: 1; height: 44 }
                // The name reads as written in every language.
                Row {
                    objectName: "homeWordmark"
                    anchors.horizontalCenter: parent.horizontalCenter
                    LayoutMirroring.enabled: false
                    Text { text: "Cor"; font.pixelSize: 46; font.weight: Font.ExtraBold; font.letterSpacing: -1.5; color: page.foreground }
                    Text { text: "vane"; font.pixelSize: 46; font.weight: Font.ExtraBold; font.letterSpacing: -1.5; color: page.accent }
                }
                Item { width: 1; height: 36 }

                // The platform grid: 4 to 8 columns by window width.
                Grid {
                    id: platforms
                    objectName: "platformsGrid"
                    readonly property real side: Responsive.isTablet(page.width, page.height) ? 24 : 20
                    x: side
                    width: parent.width - 2 * side
                    columns: Responsive.gridColumns(page.width)
                    columnSpacing: 12
                    rowSpacing: 20
                    Repeater {
                        model: home.platforms
                        delegate: Item {
                            id: tile
                            required property var modelData
                            required property int index
                            objectName: "platformTile"
                            width: (platforms.width - (platforms.columns - 1) * 12) / platforms.columns
                            height: width / 0.82
                            Rectangle {
                                id: box
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 56
                                height: 56
                                radius: 14
                                color: tile.modelData.tileColor !== undefined ? tile.modelData.tileColor : ThemeColorService.accentFill
                                BrandIcon {
                                    anchors.centerIn: parent
                                    glyph: tile.modelData.glyph
                                    iconName: tile.modelData.iconName
                                    size: 24
                                    color: tile.modelData.iconColor
                                }
                                Rectangle {
                                    visible: tile.modelData.quickDownload
                                    x: parent.width - width + 2
                                    y: parent.height - height + 2
                                    width: 14
                                    height: 14
                                    radius: 7
                                    color: ThemeColorService.accentFill
                                    border.width: 2
                                    border.color: page.withBackground ? "transparent" : page.pageColor
                                    GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.download; size: 7; color: ThemeColorService.onAccent }
                                }
                            }
                            Text {
                                id: tileLabel
                                anchors.top: box.bottom
                                anchors.topMargin: 8
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: tile.modelData.labelKey !== "" ? page.t(tile.modelData.labelKey) : tile.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 11
                                color: page.withBackground ? page.foreground : ScreenTheme.colors.textSecondary
                            }
                            KeyStop { name: tileLabel.text; onActivated: home.tapPlatform(tile.index) }
                            TapHandler { onTapped: home.tapPlatform(tile.index) }
                        }
                    }
                }
                Item { width: 1; height: 24 }

                // The quick downloader card.
                Rectangle {
                    objectName: "quickDownloaderCard"
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    width: parent.width - 40
                    height: 76
                    radius: 16
                    color: page.cardColor
                    border.width: 0.5
                    border.color: page.withBackground ? page.theme.glassStroke : ScreenTheme.colors.divider
                    Rectangle {
                        id: qdIcon
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 48; height: 48; radius: 12
                        color: ThemeColorService.accentGlow
                        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.download; size: 24; color: page.accent }
                    }
                    Column {
                        anchors.left: qdIcon.right
                        anchors.leftMargin: 12
                        anchors.right: qdGo.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: page.t("quick_downloader"); font.pixelSize: 15; font.bold: true; color: page.foreground; width: parent.width; elide: Text.ElideRight }
                        Text {
                            text: page.t("quick_downloader_description")
                            font.pixelSize: 12
                            color: page.withBackground ? page.foreground : ScreenTheme.colors.textSecondary
                            width: parent.width
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    Rectangle {
                        id: qdGo
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32; height: 32; radius: 10
                        color: ThemeColorService.accentFill
                        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("arrow_forward"); size: 18; color: ThemeColorService.onAccent }
                    }
                    KeyStop { name: page.t("quick_downloader"); onActivated: home.openQuickDownloader() }
                    TapHandler { onTapped: home.openQuickDownloader() }
                }
                Item { width: 1; height: 32 }
                Rectangle { x: 20; width: parent.width - 40; height: 0.5; color: page.withBackground ? page.theme.glassStroke : ScreenTheme.colors.divider }
                Item { width: 1; height: 20 }

                // The saved links.
                Item {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    width: parent.width - 40
                    height: 36
                    Rectangle {
                        id: savedIcon
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32; height: 32; radius: 9
                        color: ThemeColorService.accentGlow
                        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("bookmark"); size: 18; color: page.accent }
                    }
                    Text {
                        anchors.left: savedIcon.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.t("saved_links")
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: page.foreground
                    }
                    Text {
                        objectName: "viewAllLinks"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.t("view_all")
                        font.pixelSize: 13
                        color: page.accent
                        KeyStop { name: page.t("view_all"); onActivated: home.openLinkStorage() }
                        TapHandler { onTapped: home.openLinkStorage() }
                    }
                }
                Item { width: 1; height: 10 }
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    width: parent.width - 40
                    spacing: 10
                    Repeater {
                        model: home.recentLinks
                        delegate: Rectangle {
                            id: link
                            required property var modelData
                            objectName: "savedLinkCard"
                            readonly property color siteColor: HomePageState.linkColor(link.modelData.url, page.accent)
                            readonly property color displayColor: HomePageState.linkDisplayColor(link.modelData.url, page.accent, page.dark)
                            readonly property var glyph: HomePageState.linkGlyph(link.modelData.url)
                            width: parent.width
                            height: 72
                            radius: 14
                            color: page.cardColor
                            border.width: 0.5
                            border.color: page.withBackground ? page.theme.glassStroke : ScreenTheme.colors.divider
                            Rectangle {
                                id: iconBox
                                width: 72; height: 72; radius: 14
                                color: Qt.alpha(link.siteColor, 0.1)
                                clip: true
                                Text {
                                    anchors.centerIn: parent
                                    visible: preview.status !== Image.Ready
                                    text: link.glyph.text
                                    font.family: link.glyph.brand ? PlatformGlyphs.brandsFont() : PlatformGlyphs.solidFont()
                                    font.weight: link.glyph.brand ? Font.Normal : Font.Black
                                    font.pixelSize: 24
                                    color: Qt.alpha(link.displayColor, 0.75)
                                }
                                Image {
                                    id: preview
                                    anchors.fill: parent
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                    source: link.modelData.ogImage ? link.modelData.ogImage : ""
                                }
                            }
                            Column {
                                anchors.left: iconBox.right
                                anchors.leftMargin: 12
                                anchors.right: chevron.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    width: parent.width
                                    text: link.modelData.name
                                    textFormat: Text.PlainText
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    color: page.foreground
                                }
                                Text {
                                    width: parent.width
                                    text: link.modelData.host
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                    color: link.displayColor
                                }
                            }
                            GlyphIcon {
                                id: chevron
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: PlatformGlyphs.stock("chevron_right")
                                size: 20
                                color: ScreenTheme.colors.textSecondary
                            }
                            KeyStop { name: link.modelData.name; onActivated: home.openLink(link.modelData.url) }
                            TapHandler { onTapped: home.openLink(link.modelData.url) }
                        }
                    }
                    Rectangle {
                        objectName: "emptyLinksHint"
                        visible: home.recentLinks.length === 0
                        width: parent.width
                        height: 88
                        radius: 14
                        color: page.cardColor
                        Column {
                            anchors.centerIn: parent
                            spacing: 6
                            GlyphIcon { anchors.horizontalCenter: parent.horizontalCenter; glyph: PlatformGlyphs.stock("bookmark_add"); size: 28; color: ScreenTheme.colors.textSecondary }
                            Text { text: page.t("no_saved_links"); font.pixelSize: 13; color: page.withBackground ? page.foreground : ScreenTheme.colors.textSecondary }
                        }
                        KeyStop { name: page.t("no_saved_links"); onActivated: home.openLinkStorage() }
                        TapHandler { onTapped: home.openLinkStorage() }
                    }
                }

                // The photo credit of the background.
                Item { width: 1; height: page.credit.shown ? 28 : 0 }
                Rectangle {
                    objectName: "creditChip"
                    visible: page.credit.shown === true
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: creditText.implicitWidth + 30
                    height: 22
                    radius: 8
                    color: page.theme.mediaScrim
                    GlyphIcon { x: 8; anchors.verticalCenter: parent.verticalCenter; glyph: PlatformGlyphs.stock("photo_camera"); size: 11; color: page.theme.onMedia }
                    Text {
                        id: creditText
                        anchors.left: parent.left
                        anchors.leftMargin: 22
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: page.credit.shown ? page.credit.text : ""
                        font.pixelSize: 10
                        color: page.theme.onMedia
                    }
                    KeyStop {
                        enabled: page.credit.shown === true && page.credit.link !== ""
                        name: creditText.text
                        onActivated: page.browserRequested(page.credit.link)
                    }
                    TapHandler {
                        enabled: page.credit.shown === true && page.credit.link !== ""
                        onTapped: page.browserRequested(page.credit.link)
                    }
                }
                Item { width: 1; height: 4 }
            }
        }
    }

    Rectangle {
        id: bottomSearch
        visible: page.bottomNav
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? 66 : 0
        color: page.withBackground ? "transparent" : page.pageColor
        Rectangle { width: parent.width; height: 0.5; color: ScreenTheme.colors.divider }
        SearchRow {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: page.canGoBack ? 8 : 20
            anchors.rightMargin: 20
            anchors.top: parent.top
            anchors.topMargin: 6
        }
    }

    // The customise button.
    RoundButton {
        objectName: "customiseButton"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 90
        width: 40
        height: 40
        contentItem: GlyphIcon {
            glyph: PlatformGlyphs.stock("palette")
            size: 20
            color: page.withBackground ? page.theme.onMedia : page.theme.text
        }
        background: Rectangle {
            radius: 20
            color: page.withBackground ? page.theme.glass : page.theme.divider
            border.width: 0.5
            border.color: page.theme.glassStroke
        }
        onClicked: page.customiseRequested()
    }
}
