pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Browser
import Corvane.Chrome
import Corvane.Navigation
import Corvane.Shell

// The bottom navigation: the page's loading line while it loads, above the pill with one control
// for each id the user's bottom-bar list shows at this width. Each control calls the page.
Item {
    id: root
    required property PlatformBrowserPageState page
    required property BrowserPageChromeState chromeState
    property bool dark: false
    signal homeRequested()
    signal downloadsRequested()

    readonly property bool largeScreen: Math.min(Screen.width, Screen.height) >= 600
    readonly property var ids: root.chromeState.bottomNavIds(root.chromeState.bottomNavActions, root.width)
    readonly property color glyphColor: root.dark ? "#8E8E93" : "#636366"
    readonly property color disabledColor: root.dark ? "#3A3A3C" : "#D1D1D6"
    readonly property var controller: root.page && root.page.activeTab ? root.page.activeTab.controller : null

    implicitHeight: column.implicitHeight

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: root.dark ? Qt.rgba(0x1B / 255, 0x1B / 255, 0x20 / 255, 0.52) : Qt.rgba(1, 1, 1, 0.44) }
            GradientStop { position: 1; color: root.dark ? Qt.rgba(0x10 / 255, 0x10 / 255, 0x14 / 255, 0.66) : Qt.rgba(1, 1, 1, 0.62) }
        }
        Rectangle {
            width: parent.width
            height: 0.5
            color: root.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.06)
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        BrowserLoadingIndicator {
            objectName: "loadingIndicator"
            Layout.fillWidth: true
            visible: root.page !== null && root.page.loading
            progress: root.page ? root.page.progress : 0
            dark: root.dark
        }

        Rectangle {
            objectName: "navPill"
            Layout.fillWidth: true
            Layout.leftMargin: root.largeScreen ? 0 : 16
            Layout.rightMargin: root.largeScreen ? 0 : 16
            Layout.topMargin: 8
            Layout.bottomMargin: 10
            Layout.preferredHeight: 54
            radius: 27
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: root.dark ? Qt.rgba(0x30 / 255, 0x30 / 255, 0x38 / 255, 0.76) : Qt.rgba(1, 1, 1, 0.78) }
                GradientStop { position: 1; color: root.dark ? Qt.rgba(0x11 / 255, 0x11 / 255, 0x16 / 255, 0.62) : Qt.rgba(1, 1, 1, 0.56) }
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 0
                Repeater {
                    model: root.ids
                    delegate: Item {
                        id: slot
                        required property string modelData
                        readonly property string actionId: slot.modelData
                        readonly property bool isBack: slot.actionId === "back"
                        readonly property bool isForward: slot.actionId === "forward"
                        readonly property bool enabledTap: slot.isBack ? (root.controller !== null && root.controller.canGoBack)
                                                         : slot.isForward ? (root.controller !== null && root.controller.canGoForward)
                                                         : true
                        readonly property var glyph: ({
                            back: PlatformGlyphs.back, forward: PlatformGlyphs.forward, search: PlatformGlyphs.search,
                            home: PlatformGlyphs.apps, app_home: PlatformGlyphs.apps, extensions: PlatformGlyphs.stock("extension"),
                            reload: PlatformGlyphs.refresh, downloads: PlatformGlyphs.download, new_tab: PlatformGlyphs.add,
                            bookmarks: PlatformGlyphs.stock("bookmarks"), history: PlatformGlyphs.history,
                            customize_toolbar: PlatformGlyphs.tune, settings: PlatformGlyphs.settings, menu: PlatformGlyphs.more
                        })[slot.actionId]
                        objectName: "pill-" + slot.actionId
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ToolButton {
                            anchors.centerIn: parent
                            width: 42
                            height: 42
                            visible: slot.actionId === "tabs" || slot.glyph !== undefined
                            contentItem: Item {
                                GlyphIcon {
                                    anchors.centerIn: parent
                                    visible: slot.actionId !== "tabs"
                                    glyph: slot.glyph
                                    size: 21
                                    color: slot.enabledTap ? root.glyphColor : root.disabledColor
                                }
                                Rectangle {
                                    visible: slot.actionId === "tabs"
                                    anchors.centerIn: parent
                                    width: count.implicitWidth + 14
                                    height: count.implicitHeight + 6
                                    radius: 6
                                    color: "transparent"
                                    border.width: 1.5
                                    border.color: Qt.rgba(count.color.r, count.color.g, count.color.b, 0.6)
                                    Label {
                                        id: count
                                        anchors.centerIn: parent
                                        text: root.page ? (root.page.tabs.count > 99 ? "99+" : String(root.page.tabs.count)) : "0"
                                        font.pixelSize: 13
                                        font.weight: Font.Bold
                                        color: root.dark ? "white" : "#0A0A0A"
                                    }
                                }
                            }
                            onClicked: {
                                if (!slot.enabledTap || !root.page)
                                    return
                                switch (slot.actionId) {
                                case "back": root.page.goBackOrLeaveBrowser(); break
                                case "forward": root.page.goForward(); break
                                case "home":
                                case "app_home": root.homeRequested(); break
                                case "tabs": root.chromeState.showTabsOverview(); break
                                case "reload": root.page.reload(); break
                                case "downloads": root.page.handleDesktopCommand("downloads"); break
                                case "new_tab": root.homeRequested(); break
                                case "menu":
                                case "settings": root.chromeState.showBrowserMenu(); break
                                default: break
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
