pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Library

// The audio library: the Tracks tab (source pills over the home feed or the file list), the
// favourites and the playlists, a sort menu and the bottom navigation. openedFromPlayer is set only
// by the full-screen player, whose place the next player then takes.
Page {
    id: page
    objectName: "audioLibraryPage"

    property bool openedFromPlayer: false
    readonly property alias libraryState: lib
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property color foreground: ThemeColorService.colorsFor(page.dark).text
    readonly property color accent: ScreenTheme.accentText
    readonly property real textScale: AccessibilityService.textScaleFactor

    function text(key) { return Catalog.text("audio_player", key) }
    function sortLabel(option) { return page.text(["sort_recent", "sort_name", "sort_size"][option]) }
    function sourceLabel(source) {
        return source === 0 ? Catalog.text("browser_ui", "home") : page.text(source === 1 ? "filter_phone" : "filter_all")
    }
    function askDelete(path) { deleteDialog.path = path; deleteDialog.open() }

    AudioLibraryPageState {
        id: lib
        openedFromPlayer: page.openedFromPlayer
        windowWidth: page.width
        windowHeight: page.height
    }

    background: Rectangle { color: ThemeColorService.colorsFor(page.dark).background }

    header: ToolBar {
        background: Item {}
        RowLayout {
            anchors.fill: parent
            CtrlBtn {
                objectName: "libraryBack"
                codePoint: 0xe5c4 // arrow_back
                color: page.foreground
                onTapped: if (page.StackView.view) page.StackView.view.pop()
            }
            Label {
                objectName: "libraryTitle"
                Layout.fillWidth: true
                text: page.text("library_title")
                elide: Text.ElideRight
                font.bold: true
                font.pixelSize: 20
                color: page.foreground
            }
            ToolButton {
                objectName: "sortButton"
                text: page.sortLabel(lib.sort)
                ToolTip.visible: hovered
                ToolTip.text: page.text("sort")
                onClicked: sortMenu.open()
                FittedMenu {
                    id: sortMenu
                    Repeater {
                        model: 3
                        MenuItem {
                            required property int index
                            objectName: "sortOption" + index
                            text: page.sortLabel(index)
                            checkable: true
                            checked: lib.sort === index
                            onTriggered: lib.sort = index
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            StackLayout {
                id: tabs
                objectName: "libraryTabs"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: lib.isLargeScreen ? Math.min(parent.width, lib.libraryContentMaxWidth) : parent.width
                currentIndex: lib.tabIndex

                // Tracks.
                ColumnLayout {
                    spacing: 8
                    Row {
                        Layout.leftMargin: 16
                        spacing: 8
                        Repeater {
                            model: 3
                            Rectangle {
                                id: pill
                                required property int index
                                readonly property bool chosen: lib.source === pill.index
                                objectName: "sourcePill" + pill.index
                                width: pillLabel.implicitWidth + 28
                                height: 34
                                radius: 17
                                color: pill.chosen ? ThemeColorService.faded(page.accent, 0.15)
                                                   : ThemeColorService.faded(page.foreground, 0.06)
                                border.width: pill.chosen ? 1 : 0
                                border.color: page.accent
                                Behavior on color { ColorAnimation { duration: 220; easing.type: Easing.OutCubic } }
                                Label {
                                    id: pillLabel
                                    anchors.centerIn: parent
                                    text: page.sourceLabel(pill.index)
                                    font.bold: pill.chosen
                                    color: pill.chosen ? page.accent : ScreenTheme.colors.textSecondary
                                }
                                KeyStop { name: pillLabel.text; onActivated: lib.source = pill.index }
                                TapHandler { onTapped: lib.source = pill.index }
                            }
                        }
                    }
                    Flickable {
                        id: feed
                        visible: lib.source === 0
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        objectName: "homeFeed"
                        clip: true
                        contentHeight: feedColumn.height
                        flickableDirection: Flickable.VerticalFlick
                        boundsBehavior: Flickable.DragOverBounds
                        // Pulled down far enough: the lists, the queries and a forced rebuild of
                        // the for-you feed, the indicator shown until all are done.
                        onDragEnded: if (feed.contentY < -80) lib.refresh(true)
                        onVisibleChanged: if (feed.visible) lib.ensureFeedData()
                        Component.onCompleted: if (feed.visible) lib.ensureFeedData()
                        BusyIndicator {
                            objectName: "homeFeedRefreshing"
                            y: -height - 4
                            x: (feed.width - width) / 2
                            z: 1
                            visible: lib.refreshing
                            running: visible
                            Material.accent: page.accent
                        }
                        Column {
                            id: feedColumn
                            width: feed.width
                            spacing: 8
                            Label {
                                objectName: "recentlyPlayedHeader"
                                visible: lib.recentPlays.length > 0
                                leftPadding: 16
                                text: page.text("recently_played")
                                font.bold: true
                                color: page.foreground
                            }
                            ListView {
                                objectName: "recentShelf"
                                visible: lib.recentPlays.length > 0
                                width: parent.width
                                height: visible ? lib.recentShelfHeight(page.textScale) : 0
                                orientation: ListView.Horizontal
                                spacing: 12
                                leftMargin: 16
                                model: lib.recentPlays
                                delegate: Item {
                                    id: card
                                    required property var modelData
                                    required property int index
                                    width: 128
                                    height: ListView.view.height
                                    TrackArtworkState {
                                        id: cardArt
                                        recentCard: true
                                        track: card.modelData.track
                                    }
                                    Column {
                                        spacing: 8
                                        Rectangle {
                                            width: 128
                                            height: 128
                                            radius: 12
                                            clip: true
                                            color: ThemeColorService.faded(page.accent, 0.13)
                                            PlayerIcon {
                                                anchors.centerIn: parent
                                                visible: cardImage.status !== Image.Ready
                                                codePoint: 0xe405
                                                size: 40
                                                color: page.accent
                                            }
                                            Image {
                                                id: cardImage
                                                objectName: "recentArtwork"
                                                anchors.fill: parent
                                                visible: status === Image.Ready
                                                source: cardArt.artSource
                                                fillMode: Image.PreserveAspectCrop
                                                asynchronous: true
                                                sourceSize.width: 256
                                            }
                                        }
                                        Label {
                                            objectName: "recentTitle"
                                            width: 128
                                            text: card.modelData.title
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.pixelSize: 13
                                            color: page.foreground
                                        }
                                        Label {
                                            width: 128
                                            visible: card.modelData.artist.length > 0
                                            text: card.modelData.artist
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.pixelSize: 12
                                            color: ThemeColorService.faded(page.foreground, 0.55)
                                        }
                                    }
                                    KeyStop { name: card.modelData.title; onActivated: lib.playHistoryEntry(card.index) }
                                    TapHandler { onTapped: lib.playHistoryEntry(card.index) }
                                }
                            }
                            ForYouFeed {
                                objectName: "homeForYouFeed"
                                visible: lib.recommendations.length > 0
                                width: parent.width
                                items: lib.recommendations
                                dark: page.dark
                                shelfHeight: lib.recommendationShelfHeight(page.textScale)
                                onItemTapped: index => lib.playRecommendationSeed(lib.recommendations[index].searchSeed)
                            }
                            Item {
                                objectName: "forYouLoading"
                                visible: lib.recommendations.length === 0 && lib.feedLoading
                                width: parent.width
                                height: 176
                                BusyIndicator { anchors.centerIn: parent; running: parent.visible }
                            }
                            Label {
                                objectName: "yourMusicHeader"
                                // The row's width, so that the heading leads on the side of the reading direction.
                                width: parent.width
                                leftPadding: 16
                                rightPadding: 16
                                text: page.text("your_music")
                                font.bold: true
                                color: page.foreground
                            }
                            BusyIndicator {
                                x: (feedColumn.width - width) / 2
                                visible: lib.loading && lib.visibleTracks.length === 0
                                running: visible
                            }
                            Label {
                                objectName: "noTracksHint"
                                visible: !lib.loading && lib.visibleTracks.length === 0
                                width: parent.width
                                leftPadding: 16
                                rightPadding: 16
                                wrapMode: Text.Wrap
                                text: page.text("no_tracks_hint")
                                color: ScreenTheme.colors.textSecondary
                                KeyStop { name: parent.text; onActivated: lib.showLibrarySearch() }
                                TapHandler { onTapped: lib.showLibrarySearch() }
                            }
                            Repeater {
                                model: lib.visibleTracks
                                LibraryFileTile {
                                    width: feedColumn.width
                                    library: lib
                                    showFavourite: true
                                    accent: page.accent
                                    foreground: page.foreground
                                    onDeleteAsked: (path) => page.askDelete(path)
                                }
                            }
                        }
                    }
                    Item {
                        visible: lib.source !== 0
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: lib.loading && lib.visibleTracks.length === 0
                            running: visible
                        }
                        // No tracks: the for-you shelf, the recent queries, the empty panel and,
                        // when neither shelf nor queries show, a way into the search.
                        Flickable {
                            id: emptyView
                            objectName: "tracksEmptyView"
                            anchors.fill: parent
                            visible: !lib.loading && lib.visibleTracks.length === 0
                            readonly property bool hasShelf: lib.recommendations.length > 0
                            readonly property bool hasQueries: lib.recentQueries.length > 0
                            clip: true
                            contentHeight: emptyColumn.height
                            flickableDirection: Flickable.VerticalFlick
                            boundsBehavior: Flickable.DragOverBounds
                            onDragEnded: if (emptyView.contentY < -80) lib.refresh(false)
                            Column {
                                id: emptyColumn
                                width: emptyView.width
                                topPadding: 12
                                spacing: 12
                                ForYouFeed {
                                    objectName: "tracksForYouFeed"
                                    visible: emptyView.hasShelf
                                    width: parent.width
                                    items: lib.recommendations
                                    dark: page.dark
                                    shelfHeight: lib.recommendationShelfHeight(page.textScale)
                                    onItemTapped: index => lib.playRecommendationSeed(lib.recommendations[index].searchSeed)
                                }
                                Column {
                                    objectName: "recentQueriesRow"
                                    visible: emptyView.hasQueries
                                    x: 16
                                    width: parent.width - 32
                                    spacing: 6
                                    Item {
                                        width: parent.width
                                        height: 36
                                        Label {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: page.text("recent_searches")
                                            font.bold: true
                                            color: page.foreground
                                        }
                                        ToolButton {
                                            objectName: "clearQueries"
                                            anchors.right: parent.right
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: page.text("clear")
                                            onClicked: lib.clearRecentQueriesFromHome()
                                        }
                                    }
                                    Flow {
                                        width: parent.width
                                        spacing: 8
                                        Repeater {
                                            model: lib.recentQueries
                                            Rectangle {
                                                id: queryChip
                                                required property string modelData
                                                objectName: "recentQueryChip"
                                                property string text: queryChip.modelData
                                                width: chipLabel.implicitWidth + 44
                                                height: 32
                                                radius: 16
                                                color: ThemeColorService.faded(page.foreground, 0.06)
                                                Label {
                                                    id: chipLabel
                                                    anchors.left: parent.left
                                                    anchors.leftMargin: 12
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    text: queryChip.modelData
                                                    textFormat: Text.PlainText
                                                    color: page.foreground
                                                    TapHandler { onTapped: lib.playRecommendationSeed(queryChip.modelData) }
                                                    KeyStop { name: queryChip.modelData; onActivated: lib.playRecommendationSeed(queryChip.modelData) }
                                                }
                                                CtrlBtn {
                                                    objectName: "removeQuery"
                                                    anchors.right: parent.right
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    codePoint: 0xe5cd
                                                    size: 14
                                                    color: page.foreground
                                                    onTapped: lib.removeRecentQueryFromHome(queryChip.modelData)
                                                }
                                            }
                                        }
                                    }
                                }
                                Item {
                                    width: 1
                                    height: emptyView.hasShelf || emptyView.hasQueries ? 12 : 64
                                }
                                EmptyState {
                                    objectName: "tracksEmpty"
                                    x: 24
                                    width: parent.width - 48
                                    codePoint: 0xe405
                                    title: page.text("nothing_playing")
                                    message: page.text("nothing_playing_hint")
                                    accent: page.accent
                                    foreground: page.foreground
                                }
                                ToolButton {
                                    objectName: "tracksEmptySearch"
                                    visible: !emptyView.hasShelf && !emptyView.hasQueries
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    onClicked: lib.showLibrarySearch()
                                    contentItem: Row {
                                        spacing: 6
                                        PlayerIcon { codePoint: 0xe8b6; size: 18; color: page.accent }
                                        Label { text: page.text("made_for_you_subtitle"); color: page.accent }
                                    }
                                }
                            }
                            BusyIndicator {
                                y: -height - 4
                                x: (emptyView.width - width) / 2
                                visible: lib.refreshing
                                running: visible
                            }
                        }
                        ProgressBar {
                            objectName: "tracksLoadingBar"
                            width: parent.width
                            visible: lib.loading && lib.visibleTracks.length > 0
                            indeterminate: true
                        }
                        ListView {
                            objectName: "tracksList"
                            // Over the empty view it would take its presses.
                            visible: lib.visibleTracks.length > 0
                            anchors.fill: parent
                            anchors.topMargin: lib.loading ? 6 : 0
                            clip: true
                            model: lib.visibleTracks
                            delegate: LibraryFileTile {
                                library: lib
                                accent: page.accent
                                foreground: page.foreground
                                onDeleteAsked: (path) => page.askDelete(path)
                            }
                            onDragEnded: if (contentY < -80) lib.refresh(false)
                        }
                        BusyIndicator {
                            anchors.top: parent.top
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: lib.refreshing && lib.visibleTracks.length > 0
                            running: visible
                        }
                    }
                }

                // Favourites.
                Item {
                    EmptyState {
                        objectName: "favouritesEmpty"
                        visible: lib.favourites.length === 0
                        anchors.centerIn: parent
                        width: parent.width - 48
                        codePoint: 0xe87e
                        title: page.text("no_favourites")
                        message: page.text("no_favourites_hint")
                        accent: page.accent
                        foreground: page.foreground
                    }
                    ListView {
                        objectName: "favouritesList"
                        anchors.fill: parent
                        clip: true
                        model: lib.favourites
                        delegate: LibraryTrackTile {
                            required property var modelData
                            required property int index
                            artFile: modelData.local ? modelData.ref : ""
                            artTrack: modelData.local ? ({}) : modelData.track
                            title: modelData.local && artwork.metadataRead ? artwork.title : modelData.title
                            subtitle: modelData.local ? artwork.artist : modelData.subtitle
                            online: !modelData.local
                            youtube: modelData.youtube
                            trackId: modelData.id
                            current: lib.isCurrentFavourite(index, lib.playingRevision)
                            playbackActive: lib.playbackActive
                            showFavourite: true
                            favourite: true
                            canDelete: modelData.local
                            accent: page.accent
                            foreground: page.foreground
                            onClicked: lib.openFavourite(index)
                            onPlayNext: lib.playNextFavourite(index)
                            onAddToQueue: lib.addFavouriteToQueue(index)
                            onDeleteRequested: page.askDelete(modelData.ref)
                            onFavouriteToggled: lib.toggleFavourite(index)
                        }
                    }
                }

                // Playlists.
                ColumnLayout {
                    spacing: 0
                    ItemDelegate {
                        objectName: "addFromLinkRow"
                        Layout.fillWidth: true
                        // A stop of the keyboard's Tab order (a delegate is none by default).
                        focusPolicy: Qt.StrongFocus
                        onClicked: lib.showAddUrlSheet()
                        contentItem: RowLayout {
                            spacing: 12
                            Rectangle {
                                width: 48
                                height: 48
                                radius: 10
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: page.accent }
                                    GradientStop { position: 1; color: ThemeColorService.accentDark }
                                }
                                PlayerIcon { anchors.centerIn: parent; codePoint: 0xe178; color: ThemeColorService.onAccent }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: page.text("add_from_url")
                                font.bold: true
                                color: page.foreground
                            }
                            PlayerIcon { codePoint: 0xe5cc; color: page.foreground }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        height: 1
                        color: ThemeColorService.faded(page.foreground, 0.08)
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        EmptyState {
                            objectName: "playlistsEmpty"
                            visible: lib.playlists.length === 0
                            anchors.centerIn: parent
                            width: parent.width - 48
                            codePoint: 0xe03d
                            title: page.text("no_playlists")
                            message: page.text("no_playlists_hint")
                            accent: page.accent
                            foreground: page.foreground
                        }
                        ListView {
                            objectName: "playlistsList"
                            anchors.fill: parent
                            clip: true
                            model: lib.playlists
                            delegate: ItemDelegate {
                                id: row
                                required property var modelData
                                width: ListView.view.width
                                focusPolicy: Qt.StrongFocus
                                onClicked: lib.openPlaylist(row.modelData.id)
                                contentItem: RowLayout {
                                    spacing: 12
                                    Rectangle {
                                        objectName: "playlistCover"
                                        width: 48
                                        height: 48
                                        radius: 10
                                        gradient: Gradient {
                                            orientation: Gradient.Vertical
                                            GradientStop { position: 0; color: ThemeColorService.coverTone(row.modelData.hue, false) }
                                            GradientStop { position: 1; color: ThemeColorService.coverTone(row.modelData.hue, true) }
                                        }
                                        Label {
                                            objectName: "playlistInitial"
                                            anchors.centerIn: parent
                                            text: row.modelData.initial
                                            textFormat: Text.PlainText
                                            font.pixelSize: 22
                                            font.weight: Font.Black
                                            color: ScreenTheme.colors.onVideo
                                        }
                                        PlayerIcon {
                                            anchors.right: parent.right
                                            anchors.bottom: parent.bottom
                                            anchors.margins: 3
                                            codePoint: 0xe03d
                                            size: 12
                                            color: ScreenTheme.colors.onVideoQuiet
                                        }
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Label {
                                            Layout.fillWidth: true
                                            text: row.modelData.name
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.bold: true
                                            color: page.foreground
                                        }
                                        Label {
                                            textFormat: Text.PlainText
                                            objectName: "playlistCount"
                                            text: row.modelData.countText
                                            font.pixelSize: 12
                                            color: ThemeColorService.faded(page.foreground, 0.55)
                                        }
                                    }
                                    CtrlBtn {
                                        codePoint: 0xe5d4
                                        size: 20
                                        color: page.foreground
                                        onTapped: playlistMenu.open()
                                        FittedMenu {
                                            id: playlistMenu
                                            MenuItem {
                                                text: page.text("rename")
                                                onTriggered: { renameDialog.playlistId = row.modelData.id; renameField.text = row.modelData.name; renameDialog.open() }
                                            }
                                            MenuItem {
                                                text: page.text("delete")
                                                onTriggered: { deletePlaylistDialog.playlistId = row.modelData.id; deletePlaylistDialog.open() }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        NowPlayingSidePanel {
            objectName: "nowPlayingSidePanel"
            visible: lib.useSplitLibraryLayout
            Layout.preferredWidth: 320
            Layout.fillHeight: true
            accent: page.accent
            foreground: page.foreground
        }
    }

    footer: Column {
        UrlDownloadStatusBar {
            objectName: "downloadStatusBar"
            width: parent.width
            accent: page.accent
            dark: page.dark
        }
        // The mini player, left out of the split layout (its side panel shows what plays).
        MiniPlayer {
            objectName: "miniPlayerSlot"
            visible: !lib.useSplitLibraryLayout
            width: parent.width
            hasBarBelow: true
            dark: page.dark
        }
        RowLayout {
            objectName: "libraryBottomNav"
            width: parent.width
            spacing: 0
            Repeater {
                model: [
                    { label: page.text("tracks"), icon: 0xe405, selectedIcon: 0xe405 },
                    { label: page.text("favourites"), icon: 0xe87e, selectedIcon: 0xe87d },
                    { label: page.text("playlists"), icon: 0xe03d, selectedIcon: 0xe03d },
                    { label: Catalog.text("browser_ui", "search"), icon: 0xe8b6, selectedIcon: 0xe8b6 }
                ]
                ItemDelegate {
                    id: navItem
                    required property var modelData
                    required property int index
                    readonly property bool selected: navItem.index === lib.tabIndex
                    objectName: "navItem" + navItem.index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    focusPolicy: Qt.StrongFocus
                    onClicked: navItem.index === 3 ? lib.showLibrarySearch() : (lib.tabIndex = navItem.index)
                    contentItem: ColumnLayout {
                        spacing: 2
                        PlayerIcon {
                            Layout.alignment: Qt.AlignHCenter
                            codePoint: navItem.selected ? navItem.modelData.selectedIcon : navItem.modelData.icon
                            outlined: !navItem.selected && navItem.index === 2
                            color: navItem.selected ? page.accent : ScreenTheme.colors.textSecondary
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.alignment: Qt.AlignHCenter
                            text: navItem.modelData.label
                            elide: Text.ElideRight
                            font.pixelSize: 11
                            font.bold: navItem.selected
                            color: navItem.selected ? page.accent : ScreenTheme.colors.textSecondary
                        }
                    }
                }
            }
        }
    }



    LibrarySearchSheet {
        id: searchSheet
        page: lib
        offlineFiles: lib.allFiles
        accent: page.accent
        dark: page.dark
    }
    SearchTrackPlaylistSheet {
        id: searchPlaylistSheet
        accent: page.accent
        dark: page.dark
    }
    AddUrlSheet {
        id: addUrlSheet
        accent: page.accent
        dark: page.dark
        onTrackAdded: track => lib.onTrackAdded(track)
        onTracksAdded: tracks => lib.onTracksAdded(tracks)
    }
    Connections {
        target: lib
        function onAddUrlSheetRequested() { addUrlSheet.open() }
        function onLibrarySearchRequested(query) {
            searchSheet.open()
            if (query !== "")
                searchSheet.searchState.runRecentQuery(query)
        }
        function onSearchTrackPlaylistPickerRequested(track) { searchPlaylistSheet.openFor(track) }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteTrackDialog"
        property string path: ""
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.text("delete")
        Label { text: Catalog.text("gallery", "delete_confirmation"); wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            DialogButton { text: page.text("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { objectName: "confirmDelete"; text: page.text("delete"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: lib.deleteTrackFile(deleteDialog.path)
    }

    Dialog {
        id: renameDialog
        objectName: "renamePlaylistDialog"
        property string playlistId: ""
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.text("rename")
        TextField { id: renameField; placeholderText: page.text("playlist_name_hint"); placeholderTextColor: ScreenTheme.colors.textSecondary; focus: true }
        footer: DialogButtonBox {
            DialogButton { text: page.text("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { text: page.text("rename"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: lib.renamePlaylist(renameDialog.playlistId, renameField.text)
    }

    Dialog {
        id: deletePlaylistDialog
        objectName: "deletePlaylistDialog"
        property string playlistId: ""
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.text("confirm_delete")
        Label { text: page.text("confirm_delete_desc"); wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            DialogButton { text: page.text("cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            DialogButton { text: page.text("delete"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: lib.deletePlaylist(deletePlaylistDialog.playlistId)
    }
}
