pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The start page's search row: the field with the engine icon and the microphone, and the More
// button. The field's text and focus live in the state. The apps and tabs buttons (the tabs one with
// its count) show once their sheets are there (appsShown, tabsShown).
Item {
    id: row
    objectName: "searchBarRow"

    required property MainNavControllerState nav
    property bool dark: true
    readonly property var theme: row.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool overBackground: false
    property color accent: ScreenTheme.accentText
    readonly property bool voiceBusy: row.nav.search.voiceListening || row.nav.search.voiceSearching
    property bool appsShown: false
    property bool tabsShown: true
    signal appsRequested()
    signal tabsRequested()

    implicitHeight: 46

    function t(key) { return Catalog.text("main_nav", key) }

    Connections {
        target: row.nav.search
        function onTextChanged() {
            if (field.text !== row.nav.search.text)
                field.text = row.nav.search.text
        }
        function onFocusReleaseRequested() { if (field.activeFocus) field.focus = false }
    }
    // The program's first start screen gives its shown search field the keyboard.
    Component.onCompleted: Qt.callLater(function() {
        if (row.visible && row.nav.search.claimStartFocus())
            field.forceActiveFocus()
    })

    CenteredContent {
        anchors.fill: parent
        maxWidth: 920

        Row {
            id: line
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 6

            BarBtn {
                objectName: "appsButton"
                visible: row.appsShown
                anchors.verticalCenter: parent.verticalCenter
                glyph: PlatformGlyphs.apps
                dark: row.dark
                overBackground: row.overBackground
                tooltip: row.t("nav_browse")
                onClicked: row.nav.showAppsSheet()
            }
            IconTextField {
                id: field
                objectName: "searchField"
                width: line.width - (1 + (row.appsShown ? 1 : 0) + (row.tabsShown ? 1 : 0)) * (40 + line.spacing)
                height: 46
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 14
                startPadding: 40
                endPadding: 40
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                placeholderText: row.voiceBusy ? row.nav.search.voiceStatusLabel() : row.t("search_hint")
                color: OsselColors.bodyText(row.dark)
                placeholderTextColor: OsselColors.textSecondary(row.dark)
                background: Rectangle {
                    radius: 14
                    color: row.overBackground ? row.theme.veil
                                              : row.theme.card
                    border.width: 1
                    border.color: field.activeFocus ? row.accent : row.theme.overlay
                }
                onTextEdited: row.nav.search.text = field.text
                onActiveFocusChanged: {
                    // Only a press, a tab or a shortcut into the field opens its suggestions.
                    if (field.activeFocus && field.focusReason !== Qt.MouseFocusReason && field.focusReason !== Qt.TabFocusReason
                            && field.focusReason !== Qt.BacktabFocusReason && field.focusReason !== Qt.ShortcutFocusReason)
                        row.nav.search.takeQuietFocus()
                    row.nav.search.focused = field.activeFocus
                    if (field.activeFocus)
                        field.selectAll()
                }
                onAccepted: row.nav.search.submit(field.text)

                NavEngineIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    logoUrl: row.nav.search.engineIconUrl
                    pageUrl: row.nav.search.engineIconPage
                    color: field.placeholderTextColor
                    onTapped: row.nav.search.showEnginePicker()
                }
                Item {
                    objectName: "voiceButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: row.voiceBusy
                        running: row.voiceBusy
                        width: 16
                        height: 16
                        padding: 0
                    }
                    GlyphIcon {
                        anchors.centerIn: parent
                        visible: !row.voiceBusy
                        glyph: PlatformGlyphs.microphone
                        size: 18
                        color: field.placeholderTextColor
                    }
                    TapHandler {
                        enabled: !row.voiceBusy
                        onTapped: row.nav.search.startVoiceSearch()
                    }
                    ToolTip.visible: voiceHover.hovered
                    ToolTip.text: Catalog.text("browser_extra", "voice_search_tooltip")
                    HoverHandler { id: voiceHover }
                }
            }
            BarBtn {
                objectName: "tabsButton"
                visible: row.tabsShown
                anchors.verticalCenter: parent.verticalCenter
                glyph: PlatformGlyphs.tabs
                dark: row.dark
                overBackground: row.overBackground
                accent: row.accent
                badge: row.nav.search.tabBadgeText(row.nav.tabCount)
                onClicked: row.nav.showTabsSheet()
            }
            BarBtn {
                objectName: "moreButton"
                anchors.verticalCenter: parent.verticalCenter
                glyph: PlatformGlyphs.more
                dark: row.dark
                overBackground: row.overBackground
                tooltip: row.t("nav_settings")
                onClicked: row.nav.showMoreSheet()
            }
        }
    }
}
