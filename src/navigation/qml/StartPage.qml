pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Library
import Corvane.Navigation
import Corvane.Ui

// Page 1 of the main navigation: the wordmark, the shortcuts heading with its Edit chip, the
// shortcut grid and the page dots, with the search bar row at the top or, in the bottom layout, on
// a panel under the body. A pull of more than 20 px past the top opens the More sheet.
Page {
    id: page
    objectName: "startPage"

    required property MainNavControllerState nav
    property bool dark: true
    readonly property var theme: page.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool withBackground: false
    // The text colour that reads on the user's background (see MainNavigation).
    property color overBackgroundText: ScreenTheme.colors.text
    // The user's background as a ground (its mean grey; see MainNavigation): over it the bar, the
    // grid, the logo and the dots take the look of that ground, and the accent moves until it
    // reads there.
    property color overBackgroundGround: ScreenTheme.colors.scaffold
    readonly property bool groundDark: page.withBackground ? page.overBackgroundText.hslLightness > 0.5 : page.dark
    readonly property color groundAccent: page.withBackground ? ThemeColorService.readableOn(page.accent, page.overBackgroundGround)
                                                              : page.accent
    property real pagePosition: 1
    property color accent: ScreenTheme.accentText
    readonly property color canvas: page.theme.scaffold
    readonly property bool tablet: Responsive.isTablet(page.width, page.height)
    signal pageRequested(int index)

    background: null

    signal seeAllRequested()

    // The search row at the top (the default layout).
    Item {
        id: topSearchSlot
        objectName: "searchRowSlot"
        visible: !page.nav.lists.bottomLayout
        anchors.top: parent.top
        width: parent.width
        height: visible ? 46 + 20 : 0
        SearchBarRow {
            anchors.fill: parent
            anchors.topMargin: 12
            anchors.bottomMargin: 8
            visible: topSearchSlot.visible
            nav: page.nav
            dark: page.groundDark
            overBackground: page.withBackground
            accent: page.groundAccent
            appsShown: true
        }
    }
    // With the bar at the top, the suggestions take the body's place while the field has focus.
    SearchOverlay {
        anchors.top: topSearchSlot.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        z: 2
        visible: !page.nav.lists.bottomLayout && page.nav.search.overlayOpen
        nav: page.nav
        dark: page.dark
        onSeeAllRequested: page.seeAllRequested()
    }

    Flickable {
        id: body
        objectName: "startBody"
        anchors.top: topSearchSlot.bottom
        anchors.bottom: page.nav.lists.bottomLayout ? dots.top : miniPlayer.top
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: column.height + 24
        boundsBehavior: Flickable.DragAndOvershootBounds
        // One report of more than 20 px beyond the top opens the More sheet once per drag.
        property bool pulled: false
        onContentYChanged: {
            if (body.contentY < -20 && !body.pulled) {
                body.pulled = true
                page.nav.showMoreSheet()
            }
        }
        onMovementEnded: body.pulled = false
        onDraggingChanged: if (!body.dragging && body.contentY >= 0) body.pulled = false

        CenteredContent {
            id: column
            width: body.width
            height: inner.implicitHeight
            maxWidth: 920

            Column {
                id: inner
                width: parent.width
                spacing: 0
                Item { width: 1; height: 36 }
                LogoWordmark {
                    anchors.horizontalCenter: parent.horizontalCenter
                    dark: page.groundDark
                    accent: page.groundAccent
                }
                Item { width: 1; height: 28 }
                Item {
                    width: parent.width
                    height: 32
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: page.tablet ? 28 : 20
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: editChip.left
                        text: Catalog.text("main_nav", "shortcuts_title")
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        color: page.withBackground ? page.overBackgroundText : ScreenTheme.colors.textSecondary
                    }
                    Rectangle {
                        id: editChip
                        objectName: "editShortcutsChip"
                        // Reached by Tab like a button; Return or Space switches the editing.
                        activeFocusOnTab: true
                        readonly property bool visualFocus: editChip.activeFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: chipText.text
                        Keys.onReturnPressed: page.nav.tiles.editing = !page.nav.tiles.editing
                        Keys.onEnterPressed: page.nav.tiles.editing = !page.nav.tiles.editing
                        Keys.onSpacePressed: page.nav.tiles.editing = !page.nav.tiles.editing
                        anchors.right: parent.right
                        anchors.rightMargin: page.tablet ? 28 : 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: chipText.implicitWidth + 20
                        height: 26
                        radius: 8
                        color: page.nav.tiles.editing ? Qt.alpha(page.groundAccent, 0.15) : "transparent"
                        Text {
                            id: chipText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: Catalog.text("main_nav", page.nav.tiles.editing ? "shortcuts_done" : "shortcuts_edit")
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: page.groundAccent
                        }
                        TapHandler { onTapped: page.nav.tiles.editing = !page.nav.tiles.editing }
                    }
                }
                Item { width: 1; height: 12 }
                ShortcutsGrid {
                    width: parent.width
                    height: implicitHeight
                    windowWidth: page.width
                    tablet: page.tablet
                    shortcuts: page.nav.tiles.rows
                    dark: page.groundDark
                    overBackground: page.withBackground
                    editing: page.nav.tiles.editing
                    onOpenRequested: function(url) { page.nav.openBrowser(url) }
                    onRemoveRequested: function(index) { page.nav.tiles.remove(index) }
                    onAddRequested: page.nav.showAddShortcutSheet()
                }
                MostVisitedStrip {
                    width: parent.width
                    height: implicitHeight
                    nav: page.nav
                    dark: page.groundDark
                    overBackground: page.withBackground
                    overBackgroundText: page.overBackgroundText
                    accent: page.groundAccent
                }
            }
        }
    }

    // The now-playing anchor slot (nothing while nothing has been loaded); the home pill of the
    // drag layer sits on it. Above the dots, or right above the search bar panel in the bottom
    // layout.
    MiniPlayer {
        id: miniPlayer
        width: parent.width
        // Placed by position, not anchors: the dots and the slot swap places between the layouts,
        // and positions read from each other would meet in a loop while the layout changes.
        y: page.nav.lists.bottomLayout ? bottomSearchPanel.y - height : page.height - 8 - dots.height - 8 - height
        hasBarBelow: true
        inMainNavigation: true
        anchorOnly: true
        dark: page.dark
    }

    PageDots {
        id: dots
        y: (page.nav.lists.bottomLayout ? bottomStripBox.y : page.height) - 8 - height
        anchors.horizontalCenter: parent.horizontalCenter
        position: page.pagePosition
        dark: page.groundDark
        accent: page.groundAccent
        inactiveForeground: page.withBackground ? page.overBackgroundText : page.theme.text
        // Over the user's picture a page's circle is a scrim of the ground's own shade, so that its
        // icon stands out of whatever part of the picture lies behind it.
        inactiveBackground: page.withBackground ? Qt.alpha((page.groundDark ? ScreenTheme.darkColors : ScreenTheme.lightColors).scaffold, 0.6)
                                                : page.theme.overlay
        onPageRequested: function(index) { page.pageRequested(index) }
    }

    // The copied-link card, above everything on the page.
    ClipboardPill {
        z: 10
        nav: page.nav
        dark: page.dark
        width: Math.min(page.width - 24, 420)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 86
    }

    // The bottom layout's suggestions, between the dots and the mini player, on the panel's colour.
    Rectangle {
        id: bottomStripBox
        objectName: "bottomSuggestions"
        visible: page.nav.lists.bottomLayout
        y: miniPlayer.y - height
        width: parent.width
        height: visible ? bottomStrip.height : 0
        color: bottomSearchPanel.color
        SuggestionsStrip {
            id: bottomStrip
            width: parent.width
            height: visible ? implicitHeight : 0
            suggestions: page.nav.search.suggestions
            dark: page.dark
            background: bottomSearchPanel.color
            isRecent: page.nav.search.text.trim() === "" && page.nav.search.suggestions.length > 0
            onTapped: function(value, isSearch) { page.nav.search.tapSuggestionRow(value, isSearch) }
            onSeeAllRequested: page.seeAllRequested()
        }
    }

    // The bottom layout's search bar panel.
    Rectangle {
        id: bottomSearchPanel
        objectName: "bottomSearchPanel"
        visible: page.nav.lists.bottomLayout
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? 46 + 20 : 0
        color: page.withBackground ? page.theme.veil : page.canvas
        SearchBarRow {
            anchors.top: parent.top
            anchors.topMargin: 8
            width: parent.width
            height: 46
            visible: bottomSearchPanel.visible
            nav: page.nav
            dark: page.dark
            overBackground: page.withBackground
            accent: page.accent
            appsShown: true
        }
    }

    // The home pill's layer over the whole page; outside the pill it lets input through.
    MiniPlayerDragLayer {
        z: 20
        anchors.fill: parent
        dark: page.dark
        accent: page.accent
    }
}
