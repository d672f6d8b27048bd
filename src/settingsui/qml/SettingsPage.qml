pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Home
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The settings hub: a search field that finds any setting, the product card and the sections
// Appearance, Language, Notifications, Browser, Help & Support, Share & Rate and Follow Us, then the
// footer. Every screen that offers settings pushes it; it pushes the pages its tiles and results
// lead to on the same navigator.
Page {
    id: page
    objectName: "settingsPage"
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property color cardColor: SettingsKit.cardFill(page.dark)
    readonly property color textColor: SettingsKit.primaryText(page.dark)
    readonly property color accent: ThemeColorService.accent
    readonly property alias hub: hubState
    readonly property bool canGoBack: page.StackView.view !== null && page.StackView.view.depth > 1
    // Opened by the window menu's About: the about dialog shows over the hub as soon as it is up.
    property bool showAbout: false
    signal closeRequested()

    function s(key) { return Catalog.text("settings", key) }
    function open(url, properties) { return SettingsNav.push(page, url, properties) }
    function close() {
        page.closeRequested()
        const view = page.StackView.view
        if (view && view.currentItem === page && view.depth > 1)
            view.pop()
    }
    function openBrowserPage(address) {
        if (hubState.browserPageView.toString() === "")
            return null
        return page.open(hubState.browserPageView, {initialUrl: address})
    }

    padding: 0
    background: Rectangle { color: SettingsKit.pageBackground(page.dark) }

    SettingsPageState {
        id: hubState
        onPageRequested: function(url, properties) {
            const item = page.open(url, properties)
            // The downloads page hands the clear-data action back: it leaves first.
            if (item && item.clearDataRequested)
                item.clearDataRequested.connect(function() { clearDialog.open() })
        }
        onBrowserPageRequested: function(address) { page.openBrowserPage(address) }
        onHomeCustomiseSheetRequested: homeSheet.open()
    }

    // The home background's customise sheet over the hub; the hub is read again when it closes.
    CustomiseSheet {
        id: homeSheet
        notifier: HomeBackgroundOffer.notifier
        appDark: page.dark
        onClosed: hubState.loadPrefs()
    }

    // Shown again: a page above it closed, or it just opened.
    StackView.onActivated: {
        hubState.loadPrefs()
        notificationsTile.state.refresh()
        if (aboutDialog.reopenOnReturn) {
            aboutDialog.reopenOnReturn = false
            aboutDialog.open()
        }
        if (page.showAbout) {
            page.showAbout = false
            aboutDialog.open()
        }
    }

    // The collapsing app bar: 86 high at the top of the list, 56 once scrolled.
    header: Rectangle {
        objectName: "hubAppBar"
        readonly property real collapse: Math.min(1, Math.max(0, list.contentY / 30))
        implicitHeight: 86 - 30 * collapse
        color: SettingsKit.pageBackground(page.dark)

        ToolButton {
            objectName: "hubBack"
            visible: page.canGoBack
            // Anchored, not placed: a right-to-left layout puts it at the right end.
            anchors.left: parent.left
            anchors.leftMargin: 4
            y: (56 - height) / 2
            Accessible.name: page.s("close")
            contentItem: SettingsIcon { name: "arrow_back_rounded"; size: 22; color: ThemeColorService.readableOn(page.accent, SettingsKit.pageBackground(page.dark)) }
            onClicked: page.close()
        }
        Label {
            objectName: "hubTitle"
            anchors.left: parent.left
            anchors.leftMargin: page.canGoBack ? 54 : 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            text: page.s("page_title_settings")
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.Bold
            color: page.textColor
            transformOrigin: LayoutMirroring.enabled ? Item.BottomRight : Item.BottomLeft
            scale: 1.8 - 0.8 * parent.collapse
        }
    }

    Flickable {
        id: list
        objectName: "settingsList"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 4 + 48
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: SettingsKit.listPadding(page.width)
            y: 4
            width: list.width - 2 * x
            spacing: 0

            SettingsSearchBox {
                dark: page.dark
                cardColor: page.cardColor
                query: hubState.query
                hasQuery: hubState.hasQuery
                results: hubState.results
                onEdited: text => hubState.query = text
                onCleared: hubState.query = ""
                onSelected: id => hubState.openSettingsSearchResult(id)
            }

            AppCard { Layout.topMargin: 20; dark: page.dark }

            SectionLabel { Layout.topMargin: 28; text: page.s("appearance") }
            AppearanceEntryTile {
                objectName: "appearanceTile"
                dark: page.dark
                cardColor: page.cardColor
                modeName: hubState.themeModeName
                paletteName: hubState.paletteName
                paletteAccent: hubState.paletteAccent
                onClicked: hubState.openDestination("appearance")
            }
            CustomiseHomeTile {
                objectName: "customiseHomeTile"
                Layout.topMargin: 12
                dark: page.dark
                cardColor: page.cardColor
                readonly property var home: (hubState.homeRevision, hubState.homeTile(page.dark))
                swatchColor: home.color
                swatchPicture: home.picture
                backgroundName: home.name
                onClicked: hubState.openDestination("customise_home")
            }

            SectionLabel { Layout.topMargin: 28; text: page.s("language") }
            Card {
                dark: page.dark
                fill: page.cardColor
                Tile {
                    objectName: "languageTile"
                    dark: page.dark
                    iconName: "language_rounded"
                    title: page.s("language")
                    subtitle: page.s("language_subtitle")
                    onClicked: hubState.openDestination("language")
                }
            }

            SectionLabel { Layout.topMargin: 28; text: Catalog.text("browser_extra", "notif_section_title") }
            Card {
                dark: page.dark
                fill: page.cardColor
                NotificationsEntryTile {
                    id: notificationsTile
                    objectName: "notificationsTile"
                    dark: page.dark
                    onClicked: hubState.openDestination("notifications")
                }
            }

            SectionLabel { Layout.topMargin: 28; text: page.s("browser_section") }
            BrowserSettingsSection {
                hub: hubState
                dark: page.dark
                fill: page.cardColor
                bottomNav: hubState.bottomNav
            }

            SectionLabel { Layout.topMargin: 28; text: page.s("help_support") }
            Card {
                dark: page.dark
                fill: page.cardColor
                Tile {
                    dark: page.dark
                    iconName: "support_agent_rounded"
                    title: page.s("contact_us")
                    subtitle: page.s("contact_us_subtitle")
                    onClicked: hubState.openContactSupport()
                }
                Divider { dark: page.dark }
                Tile {
                    dark: page.dark
                    iconName: "question_answer_outlined"
                    title: page.s("faq")
                    onClicked: hubState.openNeighbour("HelpCentre")
                }
                Divider { dark: page.dark }
                Tile {
                    dark: page.dark
                    iconName: "language_rounded"
                    title: page.s("know_more")
                    subtitle: page.s("know_more_subtitle")
                    onClicked: hubState.openWebsite()
                }
                Divider { dark: page.dark }
                Tile {
                    objectName: "privacyTile"
                    dark: page.dark
                    iconName: "lock_outline_rounded"
                    title: page.s("privacy_policy")
                    onClicked: hubState.openPrivacyPolicy()
                }
                Divider { dark: page.dark }
                Tile {
                    objectName: "aboutTile"
                    dark: page.dark
                    iconName: "info_outline_rounded"
                    title: page.s("about_corvane")
                    onClicked: aboutDialog.open()
                }
            }

            SectionLabel { Layout.topMargin: 28; text: page.s("share_rate") }
            Card {
                dark: page.dark
                fill: page.cardColor
                Tile {
                    objectName: "rateTile"
                    dark: page.dark
                    // A star, not a store's brand: the product page opens in the browser on every system.
                    iconName: "star_border"
                    title: page.s("rate_app")
                    onClicked: hubState.rateApp()
                }
                Divider { dark: page.dark }
                Tile {
                    dark: page.dark
                    iconName: "share_outlined"
                    title: page.s("share_app")
                    subtitle: page.s("share_with_friends")
                    onClicked: hubState.shareApp()
                }
            }

            SectionLabel { Layout.topMargin: 28; text: page.s("follow_us") }
            Card {
                dark: page.dark
                fill: page.cardColor
                Repeater {
                    model: [["telegram", "telegram_channel", "telegram_handle"],
                            ["whatsapp", "whatsapp_channel", "join_whatsapp"],
                            ["x", "twitter_follow", "follow_on_x"],
                            ["youtube", "youtube_channel", "youtube_subtitle"]]
                    delegate: ColumnLayout {
                        id: channelRow
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        Divider { visible: channelRow.index > 0; dark: page.dark }
                        FaTile {
                            dark: page.dark
                            brand: channelRow.modelData[0]
                            title: page.s(channelRow.modelData[1])
                            subtitle: page.s(channelRow.modelData[2])
                            onClicked: hubState.openChannel(channelRow.modelData[0])
                        }
                    }
                }
            }

            Image {
                Layout.topMargin: 16
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                source: ScreenTheme.logoFor(page.dark)
                sourceSize: Qt.size(80, 80)
            }
            Label {
                objectName: "hubVersion"
                Layout.topMargin: 8
                Layout.alignment: Qt.AlignHCenter
                text: hubState.versionLine
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeColorService.colorsFor(page.dark).textSecondary
            }
            Label {
                Layout.topMargin: 4
                Layout.alignment: Qt.AlignHCenter
                text: page.s("by_tarnwick")
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: ThemeColorService.colorsFor(page.dark).textSecondary
            }
        }
    }

    // Clear browsing data: history and bookmarks, only on "Clear".
    Dialog {
        id: clearDialog
        objectName: "clearDataDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        background: Rectangle { radius: 20; color: page.cardColor }
        header: Label {
            padding: 20
            bottomPadding: 0
            text: page.s("clear_browsing_data")
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.Bold
            color: page.textColor
        }
        contentItem: Label {
            text: page.s("clear_browsing_confirm")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: page.textColor
        }
        footer: DialogButtonBox {
            background: Item {}
            DialogButton {
                objectName: "clearCancel"
                text: page.s("cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            AccentButton {
                objectName: "clearConfirm"
                flat: true
                text: page.s("clear")
                font.weight: Font.Bold
                // Flat, its text is the accent as it reads on the dialog's card.
                ground: page.cardColor
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: hubState.clearBrowsingData()
    }

    AboutDialog {
        id: aboutDialog
        objectName: "aboutDialog"
        dark: page.dark
        hub: hubState
    }
}
