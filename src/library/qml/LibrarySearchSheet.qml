pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Library

// The library's search: online, a music search with suggestions and recent queries; offline, a
// live filter over the page's files. A played hit or match closes the sheet and goes to the page.
ResponsiveBottomSheet {
    id: sheet
    objectName: "librarySearchSheet"
    required property AudioLibraryPageState page
    property var offlineFiles: []
    property color accent: ThemeColorService.accent
    property bool dark: true
    readonly property color foreground: ThemeColorService.colorsFor(sheet.dark).text
    readonly property color muted: ThemeColorService.colorsFor(sheet.dark).textSecondary
    readonly property alias searchState: searchState
    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    constraintMaxHeight: sheet.windowHeight * 0.88
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }

    function chrome(key) { return Catalog.text("audio_player_chrome", key) }

    LibrarySearchSheetState {
        id: searchState
        page: sheet.page
        offlineFiles: sheet.offlineFiles
    }
    // Every opening starts afresh: only the recent queries come back.
    onAboutToShow: {
        searchState.reset()
        field.text = ""
        field.forceActiveFocus()
    }
    // The row menu's playlist choice opens the picker once the sheet has gone.
    Timer {
        id: pickerDelay
        property int hit: -1
        property LibrarySearchSheetState target: null
        interval: 180
        onTriggered: if (pickerDelay.target) pickerDelay.target.addHitToPlaylist(pickerDelay.hit)
    }

    Column {
        id: column
        width: parent.width
        readonly property LibrarySearchSheetState search: searchState
        readonly property bool online: column.search ? column.search.mode === LibrarySearchSheetState.Online : true
        Item { width: 1; height: 8 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: ThemeColorService.faded(sheet.foreground, 0.3)
        }
        Item { width: 1; height: 10 }
        Row {
            x: 16
            spacing: 8
            PlayerIcon { codePoint: 0xe8b6; size: 22; color: sheet.accent } // search
            Label {
                text: sheet.chrome("search_audio")
                font.bold: true
                font.pixelSize: 17
                color: sheet.foreground
            }
        }
        Item { width: 1; height: 10 }
        // The mode switch: online, offline.
        Row {
            id: modes
            x: 16
            width: parent.width - 32
            height: 40
            Repeater {
                model: [
                    { mode: LibrarySearchSheetState.Online, label: sheet.chrome("search_scope_online"), icon: 0xe80b },
                    { mode: LibrarySearchSheetState.Offline, label: sheet.chrome("search_scope_offline"), icon: 0xe90a }
                ]
                Rectangle {
                    id: segment
                    required property var modelData
                    readonly property bool selected: column.search && column.search.mode === segment.modelData.mode
                    objectName: segment.modelData.mode === LibrarySearchSheetState.Online ? "scopeOnline" : "scopeOffline"
                    width: modes.width / 2
                    height: modes.height
                    radius: 12
                    color: segment.selected ? sheet.accent : "transparent"
                    Behavior on color { ColorAnimation { duration: 160 } }
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        PlayerIcon { codePoint: segment.modelData.icon; size: 18; color: segment.selected ? ThemeColorService.textOn(sheet.accent) : sheet.muted }
                        Label { textFormat: Text.PlainText; text: segment.modelData.label; color: segment.selected ? ThemeColorService.textOn(sheet.accent) : sheet.foreground }
                    }
                    TapHandler { onTapped: column.search.mode = segment.modelData.mode }
                }
            }
        }
        Item { width: 1; height: 10 }
        RowLayout {
            x: 16
            width: parent.width - 32
            TextField {
                id: field
                objectName: "librarySearchField"
                Layout.fillWidth: true
                focus: true
                placeholderText: sheet.chrome(column.online ? "search_hint_online" : "search_hint_offline")
                placeholderTextColor: sheet.muted
                color: sheet.foreground
                onTextEdited: column.search.edit(field.text)
                onAccepted: column.search.submit()
                Connections {
                    target: column.search
                    // A recent query or suggestion sets the text without counting as an edit.
                    function onChanged() { if (field.text !== column.search.text) field.text = column.search.text }
                }
            }
            Item {
                visible: column.online
                implicitWidth: 40
                implicitHeight: 40
                BusyIndicator { anchors.centerIn: parent; width: 22; height: 22; visible: column.search && column.search.loading; running: visible }
                CtrlBtn {
                    objectName: "librarySearchGo"
                    anchors.centerIn: parent
                    visible: !(column.search && column.search.loading)
                    codePoint: 0xe5c8 // arrow_forward
                    color: sheet.accent
                    toolTip: sheet.chrome("search_youtube_music")
                    onTapped: column.search.submit()
                }
            }
        }
        // Type-ahead suggestions.
        ListView {
            x: 16
            width: parent.width - 32
            height: count > 0 ? 40 : 0
            visible: count > 0
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: column.search ? column.search.suggestions : []
            delegate: Rectangle {
                id: chip
                required property string modelData
                objectName: "suggestionChip"
                height: 32
                width: chipRow.implicitWidth + 20
                radius: 16
                color: ThemeColorService.faded(sheet.foreground, 0.08)
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    PlayerIcon { codePoint: 0xe89e; size: 14; color: sheet.muted } // open_in_new
                    Label { text: chip.modelData; textFormat: Text.PlainText; color: sheet.foreground }
                }
                TapHandler { onTapped: column.search.runRecentQuery(chip.modelData) }
            }
        }
        Item { width: 1; height: 6 }
        // The body.
        Item {
            id: body
            width: parent.width
            height: Math.max(160, sheet.windowHeight * 0.88 - 230)
            readonly property string text: column.search ? column.search.text.trim() : ""
            readonly property int results: column.search ? column.search.resultCount : 0
            readonly property bool loading: column.search ? column.search.loading : false
            readonly property string view: {
                if (!column.online)
                    return body.text === "" ? "offlineEmpty" : (column.search.offlineMatches.length > 0 ? "offline" : "none")
                if (body.text === "" && body.results === 0 && !body.loading)
                    return "idle"
                if (body.loading && body.results === 0)
                    return "loading"
                if (column.search.error !== "" && body.results === 0)
                    return "error"
                return body.results > 0 ? "hits" : "none"
            }

            // Empty states.
            Column {
                objectName: "searchEmptyState"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: ["offlineEmpty", "none", "error"].indexOf(body.view) >= 0
                spacing: 10
                PlayerIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    codePoint: body.view === "error" ? 0xe000 : body.view === "offlineEmpty" ? 0xe030 : 0xe8b6
                    size: 48
                    color: ThemeColorService.faded(sheet.foreground, 0.25)
                }
                Label {
                    objectName: "searchEmptyMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: sheet.muted
                    text: body.view === "error" ? column.search.error
                        : body.view === "offlineEmpty" ? sheet.chrome("offline_search_empty")
                        : sheet.chrome("search_no_results")
                }
            }
            // The idle view: the for-you feed as the sheet last drew it, then the recent searches.
            ColumnLayout {
                objectName: "onlineIdleView"
                anchors.fill: parent
                visible: body.view === "idle"
                spacing: 8
                ForYouFeed {
                    objectName: "searchForYouFeed"
                    Layout.fillWidth: true
                    visible: column.search !== null && column.search.recommendations.length > 0
                    items: column.search ? column.search.recommendations : []
                    dark: sheet.dark
                    shelfHeight: sheet.page.recommendationShelfHeight(AccessibilityService.textScaleFactor)
                    onItemTapped: index => {
                        const search = column.search
                        const seed = search.recommendations[index].searchSeed
                        sheet.finish(undefined)
                        search.runRecommendationPlay(seed)
                    }
                }
                OnlineSearchEmpty {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    dark: sheet.dark
                    accent: sheet.accent
                    recentQueries: column.search ? column.search.recentQueries : []
                    onRun: query => column.search.runRecentQuery(query)
                    onRemove: query => column.search.removeRecentQuery(query)
                    onClear: column.search.clearRecentQueries()
                }
            }
            EqualizerLoader {
                anchors.centerIn: parent
                visible: body.view === "loading"
                running: visible
                color: sheet.accent
                size: 34
            }
            ProgressBar {
                width: parent.width
                height: 2
                visible: body.view === "hits" && body.loading
                indeterminate: true
            }
            // Online hits.
            ListView {
                objectName: "onlineResults"
                anchors.fill: parent
                anchors.topMargin: 4
                visible: body.view === "hits"
                clip: true
                model: column.search ? column.search.results : []
                delegate: Column {
                    id: hit
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    Rectangle {
                        visible: hit.index > 0
                        width: parent.width
                        height: 1
                        color: ThemeColorService.faded(sheet.foreground, 0.06)
                    }
                    OnlineSearchResultTile {
                        objectName: "onlineHit" + hit.index
                        width: parent.width
                        result: hit.modelData
                        accent: sheet.accent
                        dark: sheet.dark
                        onPlay: {
                            const search = column.search
                            sheet.finish(undefined)
                            search.playHit(hit.index)
                        }
                        onAddToPlaylistChosen: {
                            pickerDelay.hit = hit.index
                            pickerDelay.target = column.search
                            sheet.finish(undefined)
                            pickerDelay.start()
                        }
                        onAddOfflineChosen: column.search.addHitOffline(hit.index)
                    }
                }
            }
            // Offline matches.
            ListView {
                objectName: "offlineMatches"
                anchors.fill: parent
                visible: body.view === "offline"
                clip: true
                model: column.search ? column.search.offlineMatches : []
                delegate: LibraryTrackTile {
                    id: match
                    required property string modelData
                    required property int index
                    width: ListView.view.width
                    artFile: match.modelData
                    title: match.artwork.metadataRead ? match.artwork.title : sheet.page.fallbackTitle(match.modelData)
                    subtitle: match.artwork.artist
                    showFavourite: true
                    favourite: sheet.page.isFavouritePath(match.modelData, 0)
                    hasMenu: false
                    accent: sheet.accent
                    foreground: sheet.foreground
                    onFavouriteToggled: sheet.page.toggleFavouritePath(match.modelData)
                    onClicked: {
                        const search = column.search
                        sheet.finish(undefined)
                        search.playOffline(match.index)
                    }
                }
            }
        }
    }
}
