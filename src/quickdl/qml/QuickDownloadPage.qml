pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui
import Corvane.Navigation
import Corvane.Video
import Corvane.Downloadsui
import Corvane.Quickdl

// The quick-download screen: one scrolling column of frosted cards over the screen's state (the
// header with the supported sites, the history, the link card, the link preview, the preview
// player, the qualities and items, and the download area), with the state's toast, dialogs,
// banner, the maintenance sheet and the completion bar.
Page {
    id: root
    objectName: "quickDownloadPage"

    property string url: ""
    property bool startInAudioMode: false
    property bool autoStartAfterSearch: false
    // What the screen's state is made with; the route hands it over.
    required property QuickDownloadScreens screens
    readonly property QuickDownloadPageState quick: root.screens.makePage(root)
    readonly property alias toast: toast
    readonly property alias maintenance: maintenance
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property color accent: ScreenTheme.accentText
    // The header's site circles: a shade away from the header's text colour, so that the symbols
    // and the count in them read better, not worse, than on the header itself.
    readonly property color siteTint: ThemeColorService.faded(ThemeColorService.textOn(ThemeColorService.onAccent), 0.18)
    readonly property var theme: ThemeColorService.colorsFor(root.dark)
    readonly property color textColor: root.theme.text
    readonly property color subtleColor: ScreenTheme.colors.textSecondary
    readonly property string trimmedLink: quick.field.text.trim()

    function t(key) { return Catalog.text("quick_download", key) }
    function auth(key) { return Catalog.text("auth_cookie", key) }

    // A full-width button of the screen: filled in a colour, or outlined in it.
    component GlassButton: Button {
        id: button
        property color tone: ThemeColorService.accentFill
        property bool outlined: false
        property var glyph
        property bool busy: false
        // Outlined, the tone as text on the page; filled, the text that reads on the tone.
        readonly property color lineColour: ThemeColorService.readableOn(button.tone, ScreenTheme.colors.scaffold)
        readonly property color textColour: ThemeColorService.textOn(button.tone)
        implicitHeight: 48
        contentItem: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            BusyIndicator {
                objectName: "buttonProgress"
                visible: button.busy
                running: button.busy
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            GlyphIcon {
                visible: !button.busy && !!button.glyph
                glyph: button.glyph
                color: button.outlined ? button.lineColour : button.textColour
            }
            Label {
                objectName: "buttonLabel"
                visible: !button.busy
                text: button.text
                font.bold: true
                color: button.outlined ? button.lineColour : button.textColour
            }
            Item { Layout.fillWidth: true }
        }
        background: Rectangle {
            radius: 12
            color: button.outlined ? "transparent" : ThemeColorService.faded(button.tone, button.enabled ? 1 : 0.4)
            border.color: button.outlined ? button.tone : "transparent"
            border.width: button.outlined ? 1.5 : 0
            opacity: button.outlined && !button.enabled ? 0.4 : 1
        }
    }

    Connections {
        target: root.quick
        function onToastRequested(message, isSuccess) { toast.show(message, isSuccess) }
        function onUnfocusLinkFieldRequested() { linkField.focus = false }
        function onDownloadCompleted(filePath, message) { completePopup.show(filePath, message) }
        function onMultiDownloadSummary(text) { completePopup.show("", text) }
        function onMaintenanceSheetRequested(link) { maintenance.showFor(link) }
        function onScrollToVideoSectionRequested() { if (videoCard.visible) flick.contentY = Math.max(0, videoCard.y - 16) }
        function onScrollToProgressRequested() { if (progressCard.visible) flick.contentY = Math.max(0, progressCard.y - 16) }
    }

    Component.onCompleted: {
        quick.setPage(root.url, root.startInAudioMode, root.autoStartAfterSearch)
        quick.initState()
    }
    Component.onDestruction: quick.dispose()

    background: Rectangle { color: root.theme.scaffold }

    header: ToolBar {
        background: Rectangle { color: root.theme.veil }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "quickDownloadBack"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; color: root.textColor }
                onClicked: AppNavigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: root.t("page_title")
                font.pixelSize: 18
                font.bold: true
                color: root.textColor
            }
            ToolButton {
                objectName: "quickDownloadHistoryAction"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.history; color: root.textColor }
                ToolTip.text: Catalog.text("browser_ui", "history")
                ToolTip.visible: hovered
                onClicked: quick.history.expanded = !quick.history.expanded
            }
            ToolButton {
                objectName: "quickDownloadBrowserAction"
                enabled: root.trimmedLink.length > 0
                contentItem: GlyphIcon { glyph: PlatformGlyphs.openInNew; color: root.textColor; opacity: parent.enabled ? 1 : 0.4 }
                ToolTip.text: root.t("browser_tooltip")
                ToolTip.visible: hovered
                onClicked: quick.browser.openLink()
            }
            ToolButton {
                objectName: "quickDownloadDownloadsAction"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.download; color: root.textColor }
                ToolTip.text: root.t("downloads_tooltip")
                ToolTip.visible: hovered
                onClicked: DownloadsRouter.downloadsScreenRequested()
            }
        }
    }

    CenteredContent {
        anchors.fill: parent
        maxWidth: 920

        Flickable {
            id: flick
            objectName: "quickDownloadScroll"
            anchors.fill: parent
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.DragOverBounds
            clip: true
            // Pulled down past its top: the clipboard is looked at again.
            onDragEnded: if (contentY < -80) quick.field.checkClipboard()

            // A tap that no control takes moves the focus off the link field.
            MouseArea {
                width: flick.width
                height: Math.max(flick.height, column.implicitHeight + 32)
                onClicked: linkField.focus = false
            }

            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: flick.width - 32
                spacing: 16

                // Header: the title, the description and the supported sites.
                GlassCard {
                    objectName: "quickDownloadHeader"
                    Layout.fillWidth: true
                    dark: root.dark
                    padding: 0
                    Rectangle {
                        width: parent.width
                        height: headerColumn.implicitHeight + 32
                        radius: 16
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: ThemeColorService.accentFill }
                            GradientStop { position: 1; color: Qt.darker(ThemeColorService.accentFill, ThemeColorService.onAccent.hslLightness > 0.5 ? 1.15 : 1) }
                        }
                        ColumnLayout {
                            id: headerColumn
                            x: 16; y: 16
                            width: parent.width - 32
                            spacing: 8
                            Label {
                                text: root.t("header_title")
                                font.pixelSize: 20
                                font.bold: true
                                color: ThemeColorService.onAccent
                            }
                            Label {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: root.t("header_description")
                                color: ThemeColorService.onAccent
                            }
                            Item {
                                Layout.fillWidth: true
                                implicitHeight: 40 * sites.scale
                                Row {
                                    id: sites
                                    objectName: "quickDownloadSites"
                                    readonly property real natural: Math.max(320, parent.width)
                                    width: natural
                                    spacing: (natural - 7 * 36) / 6
                                    scale: Math.min(1, parent.width / natural)
                                    transformOrigin: Item.TopLeft
                                    Repeater {
                                        model: ["instagram", "facebook", "x (twitter)", "tiktok", "threads", "pinterest"]
                                        delegate: Rectangle {
                                            required property string modelData
                                            width: 36; height: 36; radius: 18
                                            color: root.siteTint
                                            GlyphIcon {
                                                anchors.centerIn: parent
                                                glyph: quick.field.platformIcon(parent.modelData)
                                                color: ThemeColorService.onAccent
                                                size: 18
                                            }
                                        }
                                    }
                                    Rectangle {
                                        objectName: "quickDownloadMoreSites"
                                        width: 36; height: 36; radius: 18
                                        color: root.siteTint
                                        Label {
                                            anchors.centerIn: parent
                                            text: root.auth("sites_more_pill")
                                            font.bold: true
                                            color: ThemeColorService.onAccent
                                        }
                                        HoverHandler { id: moreHover }
                                        ToolTip.text: root.auth("sites_more_tooltip")
                                        ToolTip.visible: moreHover.hovered
                                        KeyStop { name: parent.ToolTip.text; onActivated: moreSites.open() }
                                        TapHandler { onTapped: moreSites.open() }
                                    }
                                }
                            }
                        }
                    }
                }

                // History: the newest ten analysed links.
                GlassCard {
                    objectName: "quickDownloadHistory"
                    Layout.fillWidth: true
                    dark: root.dark
                    visible: quick.history.expanded && quick.history.urls.length > 0
                    ColumnLayout {
                        width: parent.width
                        RowLayout {
                            GlyphIcon { glyph: PlatformGlyphs.history; color: root.accent }
                            Label {
                                Layout.fillWidth: true
                                text: Catalog.text("browser_ui", "history")
                                font.bold: true
                                color: root.textColor
                            }
                            ToolButton {
                                objectName: "historyClearAll"
                                contentItem: GlyphIcon { glyph: PlatformGlyphs.deleteGlyph; color: root.subtleColor }
                                ToolTip.text: root.t("history_clear_all_tooltip")
                                ToolTip.visible: hovered
                                onClicked: quick.history.clear()
                            }
                            ToolButton {
                                objectName: "historyClose"
                                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; color: root.subtleColor }
                                ToolTip.text: root.t("history_close_tooltip")
                                ToolTip.visible: hovered
                                onClicked: quick.history.expanded = false
                            }
                        }
                        Rectangle { Layout.fillWidth: true; height: 1; color: root.theme.divider }
                        // The entries are made anew whenever the list changes; they live in a plain
                        // column so the card's layout never holds an entry that is being destroyed.
                        Column {
                            id: historyEntries
                            Layout.fillWidth: true
                            spacing: 5
                            Repeater {
                                model: quick.history.shown
                                delegate: Rectangle {
                                    id: entry
                                    required property string modelData
                                    readonly property string key: quick.field.platformKey(modelData)
                                    objectName: "historyEntry"
                                    width: historyEntries.width
                                    height: 52
                                    radius: 10
                                    color: root.theme.pressedOverlay
                                    KeyStop { name: entry.modelData; onActivated: quick.useHistoryUrl(entry.modelData) }
                                    TapHandler { onTapped: quick.useHistoryUrl(entry.modelData) }
                                    RowLayout {
                                        anchors.fill: parent
                                        anchors.leftMargin: 10
                                        GlyphIcon {
                                            glyph: quick.field.platformIcon(entry.key)
                                            color: ThemeColorService.readableOn(quick.field.platformColor(entry.key), root.theme.card)
                                        }
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 0
                                            Label {
                                                Layout.fillWidth: true
                                                text: entry.modelData
                                                textFormat: Text.PlainText
                                                elide: Text.ElideRight
                                                color: root.textColor
                                            }
                                            Label {
                                                text: entry.key.toUpperCase()
                                                font.pixelSize: 11
                                                color: root.subtleColor
                                            }
                                        }
                                        ToolButton {
                                            objectName: "historyStore"
                                            contentItem: GlyphIcon { glyph: PlatformGlyphs.bookmark; color: root.subtleColor }
                                            ToolTip.text: root.t("history_store_link_tooltip")
                                            ToolTip.visible: hovered
                                            onClicked: quick.history.storeLink(entry.modelData)
                                        }
                                        ToolButton {
                                            objectName: "historyCopy"
                                            contentItem: GlyphIcon { glyph: PlatformGlyphs.copy; color: root.subtleColor }
                                            ToolTip.text: root.t("history_copy_url_tooltip")
                                            ToolTip.visible: hovered
                                            onClicked: quick.history.copy(entry.modelData)
                                        }
                                        ToolButton {
                                            objectName: "historyDownloadAgain"
                                            contentItem: GlyphIcon { glyph: PlatformGlyphs.download; color: root.subtleColor }
                                            ToolTip.text: root.t("history_download_again_tooltip")
                                            ToolTip.visible: hovered
                                            onClicked: quick.useHistoryUrl(entry.modelData)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // The link card: title, mode switch, link row and the analyse button.
                GlassCard {
                    objectName: "quickDownloadLinkCard"
                    Layout.fillWidth: true
                    dark: root.dark
                    ColumnLayout {
                        width: parent.width
                        spacing: 12
                        Label {
                            text: root.t("input_section_title")
                            font.bold: true
                            font.pixelSize: 16
                            color: root.textColor
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 44
                            radius: 12
                            color: root.theme.overlay
                            RowLayout {
                                anchors.fill: parent
                                anchors.margins: 3
                                spacing: 0
                                Repeater {
                                    model: [false, true]
                                    delegate: Rectangle {
                                        id: half
                                        required property bool modelData
                                        readonly property bool selected: quick.choice.isAudioMode === half.modelData
                                        objectName: half.modelData ? "modeAudio" : "modeVideo"
                                        Layout.fillWidth: true
                                        Layout.fillHeight: true
                                        radius: 10
                                        color: half.selected ? ThemeColorService.accentFill : "transparent"
                                        RowLayout {
                                            anchors.centerIn: parent
                                            GlyphIcon {
                                                glyph: half.modelData ? PlatformGlyphs.audio : PlatformGlyphs.video
                                                color: half.selected ? ThemeColorService.onAccent : root.subtleColor
                                            }
                                            Label {
                                                textFormat: Text.PlainText
                                                text: half.modelData ? root.t("mode_audio_only") : root.t("mode_video")
                                                color: half.selected ? ThemeColorService.onAccent : root.subtleColor
                                                font.bold: half.selected
                                            }
                                        }
                                        KeyStop {
                                            name: half.modelData ? root.t("mode_audio_only") : root.t("mode_video")
                                            onActivated: half.modelData ? quick.choice.selectAudioMode() : quick.choice.selectVideoMode()
                                        }
                                        TapHandler {
                                            onTapped: half.modelData ? quick.choice.selectAudioMode() : quick.choice.selectVideoMode()
                                        }
                                    }
                                }
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 52
                            radius: 12
                            color: root.theme.overlay
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 4
                                TextField {
                                    id: linkField
                                    objectName: "quickDownloadLinkField"
                                    Layout.fillWidth: true
                                    placeholderText: root.t("input_hint")
                                    placeholderTextColor: root.subtleColor
                                    background: null
                                    color: root.textColor
                                    text: quick.field.text
                                    onTextEdited: quick.field.edit(text)
                                    onAccepted: quick.field.submit()
                                }
                                ToolButton {
                                    objectName: "quickDownloadClear"
                                    visible: quick.field.text.length > 0
                                    contentItem: GlyphIcon { glyph: PlatformGlyphs.close; color: root.subtleColor }
                                    onClicked: quick.clearTextField()
                                }
                                Rectangle {
                                    id: paste
                                    objectName: "quickDownloadPaste"
                                    readonly property bool filled: quick.field.isValidUrl
                                    readonly property bool shaking: quick.field.shaking
                                    width: 44; height: 44; radius: 10
                                    color: paste.filled ? ThemeColorService.accentFill : "transparent"
                                    transform: Translate { id: shake; x: 0 }
                                    SequentialAnimation {
                                        running: paste.shaking
                                        loops: Animation.Infinite
                                        onStopped: shake.x = 0
                                        NumberAnimation { target: shake; property: "x"; to: 2.2; duration: 250; easing.type: Easing.InElastic }
                                        NumberAnimation { target: shake; property: "x"; to: 0; duration: 250; easing.type: Easing.InElastic }
                                    }
                                    GlyphIcon {
                                        anchors.centerIn: parent
                                        glyph: PlatformGlyphs.copy
                                        color: paste.filled ? ThemeColorService.onAccent : root.subtleColor
                                    }
                                    HoverHandler { id: pasteHover }
                                    ToolTip.text: root.t("button_paste_tooltip")
                                    ToolTip.visible: pasteHover.hovered
                                    KeyStop { name: paste.ToolTip.text; onActivated: quick.field.paste() }
                                    TapHandler { onTapped: quick.field.paste() }
                                }
                            }
                        }
                        GlassButton {
                            objectName: "quickDownloadSearch"
                            Layout.fillWidth: true
                            enabled: !quick.analysis.isFetching
                            busy: quick.analysis.isFetching
                            glyph: quick.choice.isAudioMode ? PlatformGlyphs.audio : PlatformGlyphs.video
                            text: quick.choice.isAudioMode ? root.t("button_extract_audio") : root.t("button_search")
                            onClicked: quick.field.analyse()
                        }
                    }
                }

                // The link preview, made from the link alone.
                GlassCard {
                    id: linkPreview
                    objectName: "quickDownloadLinkPreview"
                    readonly property string platform: quick.field.linkPreview.platform ?? "web"
                    Layout.fillWidth: true
                    dark: root.dark
                    padding: 0
                    visible: quick.field.hasLinkPreview && root.trimmedLink.length > 0
                    ColumnLayout {
                        width: parent.width
                        spacing: 8
                        Item {
                            Layout.fillWidth: true
                            Layout.preferredHeight: quick.preview.previewFrameHeight(root.width - 40)
                            clip: true
                            Rectangle {
                                id: pictureGround
                                anchors.fill: parent
                                visible: picture.status !== Image.Ready
                                radius: 16
                                // A tint of the site's colour on the card, light or dark with the theme
                                // whatever the colour (a black brand colour made lighter stays black).
                                color: Qt.tint(root.theme.card, ThemeColorService.faded(quick.field.platformColor(linkPreview.platform), 0.15))
                                GlyphIcon {
                                    anchors.centerIn: parent
                                    glyph: quick.field.platformIcon(linkPreview.platform)
                                    color: ThemeColorService.readableOn(quick.field.platformColor(linkPreview.platform), pictureGround.color)
                                    size: 48
                                }
                            }
                            Image {
                                id: picture
                                anchors.fill: parent
                                source: quick.field.previewPicture
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                running: picture.status === Image.Loading
                                visible: running
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.margins: 12
                            Rectangle {
                                implicitWidth: badge.implicitWidth + 16
                                implicitHeight: badge.implicitHeight + 8
                                radius: 8
                                color: quick.field.platformColor(linkPreview.platform)
                                RowLayout {
                                    id: badge
                                    readonly property color ink: ThemeColorService.textOn(quick.field.platformColor(linkPreview.platform))
                                    anchors.centerIn: parent
                                    GlyphIcon { glyph: quick.field.platformIcon(linkPreview.platform); color: badge.ink; size: 14 }
                                    Label {
                                        objectName: "linkPreviewPlatform"
                                        text: linkPreview.platform.toUpperCase()
                                        color: badge.ink
                                        font.bold: true
                                        font.pixelSize: 11
                                    }
                                }
                            }
                            Label {
                                objectName: "linkPreviewTitle"
                                Layout.fillWidth: true
                                text: quick.field.linkPreview.title ?? root.t("link_preview_untitled")
                                textFormat: Text.PlainText
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                font.bold: true
                                color: root.textColor
                            }
                            Label {
                                text: quick.field.linkPreview.domain ?? ""
                                textFormat: Text.PlainText
                                color: root.subtleColor
                            }
                        }
                    }
                }

                // The preview player.
                GlassCard {
                    id: videoCard
                    objectName: "quickDownloadVideoCard"
                    Layout.fillWidth: true
                    dark: root.dark
                    padding: 8
                    visible: quick.choice.resolvedUrl.length > 0 && !quick.choice.isAudioMode && !quick.choice.isMultiItem
                    Rectangle {
                        id: frame
                        objectName: "previewFrame"
                        readonly property var player: quick.preview.player
                        readonly property bool ready: !!frame.player && frame.player.initialized
                        width: parent.width
                        height: quick.preview.previewFrameHeight(width)
                        color: root.theme.mediaGround
                        radius: 12
                        clip: true
                        BusyIndicator {
                            anchors.centerIn: parent
                            running: !frame.ready
                            visible: running
                        }
                        VideoSurface {
                            objectName: "previewSurface"
                            visible: frame.ready
                            player: frame.ready ? frame.player : null
                            readonly property real ratio: quick.preview.clampAR(frame.ready ? frame.player.aspectRatio : NaN)
                            height: Math.min(frame.height, frame.width / ratio)
                            width: height * ratio
                            anchors.centerIn: parent
                        }
                        MouseArea {
                            objectName: "previewTapLayer"
                            anchors.fill: parent
                            enabled: frame.ready
                            onClicked: quick.preview.togglePlayPause()
                        }
                        Rectangle {
                            objectName: "previewPlayButton"
                            visible: frame.ready
                            anchors.centerIn: parent
                            width: 56; height: 56; radius: 28
                            color: root.theme.mediaScrim
                            opacity: frame.ready && frame.player.playing ? 0 : 1
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                            GlyphIcon {
                                anchors.centerIn: parent
                                glyph: frame.ready && frame.player.playing ? PlatformGlyphs.pause : PlatformGlyphs.play
                                color: root.theme.onMedia
                                size: 32
                            }
                        }
                    }
                }

                // Qualities.
                GlassCard {
                    objectName: "quickDownloadQualities"
                    Layout.fillWidth: true
                    dark: root.dark
                    visible: quick.choice.needsQualityChoice && quick.choice.qualityOptions.length > 0
                    ColumnLayout {
                        width: parent.width
                        RowLayout {
                            GlyphIcon { glyph: quick.choice.isAudioMode ? PlatformGlyphs.audio : PlatformGlyphs.video; color: root.accent }
                            Label {
                                text: Catalog.text("quality", quick.choice.isAudioMode ? "select_audio_quality" : "select_video_quality")
                                font.bold: true
                                color: root.textColor
                            }
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            Repeater {
                                model: quick.choice.needsQualityChoice ? quick.choice.qualityOptions : []
                                delegate: Rectangle {
                                    id: chip
                                    required property var modelData
                                    readonly property string label: quick.choice.formatQualityLabel(chip.modelData.quality)
                                    readonly property bool selected: chip.modelData.quality === quick.choice.selectedQuality
                                    readonly property bool audioChip: quick.choice.isAudioMode || chip.label.toLowerCase().indexOf("audio") >= 0
                                                                     || chip.label.toLowerCase().indexOf("kbps") >= 0
                                    objectName: "quickDownloadOption"
                                    width: chipRow.implicitWidth + 24
                                    height: 36
                                    radius: 18
                                    color: chip.selected ? ThemeColorService.accentFill : root.theme.overlay
                                    Behavior on color { ColorAnimation { duration: 150 } }
                                    RowLayout {
                                        id: chipRow
                                        anchors.centerIn: parent
                                        GlyphIcon {
                                            glyph: chip.audioChip ? PlatformGlyphs.audio : PlatformGlyphs.video
                                            color: chip.selected ? ThemeColorService.onAccent : root.subtleColor
                                            size: 16
                                        }
                                        Label {
                                            textFormat: Text.PlainText
                                            text: chip.label
                                            color: chip.selected ? ThemeColorService.onAccent : root.textColor
                                        }
                                    }
                                    KeyStop { name: chip.label; onActivated: quick.choice.selectQuality(chip.modelData) }
                                    TapHandler { onTapped: quick.choice.selectQuality(chip.modelData) }
                                }
                            }
                        }
                    }
                }

                // The items of a post or a playlist.
                GlassCard {
                    id: carousel
                    objectName: "quickDownloadCarousel"
                    readonly property int count: quick.choice.mediaItems.length
                    readonly property int chosen: quick.choice.selectedItems.length
                    Layout.fillWidth: true
                    dark: root.dark
                    visible: quick.choice.isMultiItem && carousel.count > 0
                             && !(quick.choice.isAudioMode && quick.choice.videoInfo.isImageSlideshow === true)
                    ColumnLayout {
                        width: parent.width
                        RowLayout {
                            Layout.fillWidth: true
                            GlyphIcon { glyph: PlatformGlyphs.playlist; color: root.accent }
                            Label {
                                objectName: "carouselCount"
                                Layout.fillWidth: true
                                text: Catalog.text("downloads", "items_selected", {count: carousel.chosen + " / " + carousel.count})
                                color: root.textColor
                            }
                            Button {
                                objectName: "carouselSelectAll"
                                flat: true
                                text: Catalog.text("downloads", carousel.chosen === carousel.count ? "deselect_all_tooltip" : "select_all_tooltip")
                                onClicked: quick.choice.selectAllItems(carousel.chosen !== carousel.count)
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            color: root.subtleColor
                            text: root.t(quick.choice.isAudioMode
                                         ? (quick.choice.videoInfo.isImageSlideshow === true ? "items_hint_slideshow_audio" : "items_hint_audio")
                                         : "items_hint")
                        }
                        ListView {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 130
                            orientation: ListView.Horizontal
                            spacing: 8
                            clip: true
                            model: quick.choice.mediaItems
                            delegate: Rectangle {
                                id: tile
                                required property var modelData
                                required property int index
                                readonly property bool image: String(tile.modelData.type ?? "video").toLowerCase() === "image"
                                readonly property bool disabled: tile.image && quick.choice.isAudioMode
                                readonly property bool checked: !tile.disabled && quick.choice.selectedItems.indexOf(tile.index) >= 0
                                objectName: "carouselTile"
                                width: 110; height: 130
                                radius: 12
                                color: root.theme.mediaGround
                                border.color: tile.checked ? root.accent : root.theme.outline
                                border.width: tile.checked ? 3 : 1
                                Behavior on border.width { NumberAnimation { duration: 150 } }
                                Image {
                                    anchors.fill: parent
                                    anchors.margins: tile.border.width
                                    source: tile.modelData.thumbnail ?? ""
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    radius: tile.radius
                                    color: root.theme.mediaGround
                                    opacity: tile.disabled ? 0.6 : tile.checked ? 0 : 0.25
                                }
                                Label {
                                    visible: tile.disabled
                                    anchors.centerIn: parent
                                    text: root.t("item_image")
                                    color: root.theme.onMedia
                                }
                                Rectangle {
                                    visible: !tile.disabled
                                    anchors.top: parent.top
                                    anchors.right: parent.right
                                    anchors.margins: 6
                                    width: 22; height: 22; radius: 11
                                    color: tile.checked ? (quick.choice.isAudioMode ? root.theme.audioMark : ThemeColorService.accentFill) : "transparent"
                                    border.color: root.theme.onMedia
                                    border.width: tile.checked ? 0 : 2
                                    GlyphIcon {
                                        visible: tile.checked
                                        anchors.centerIn: parent
                                        glyph: quick.choice.isAudioMode ? PlatformGlyphs.audio : PlatformGlyphs.check
                                        color: ThemeColorService.textOn(parent.color)
                                        size: 14
                                    }
                                }
                                Label {
                                    anchors.left: parent.left
                                    anchors.bottom: parent.bottom
                                    anchors.margins: 6
                                    text: tile.index + 1
                                    color: root.theme.onMedia
                                    background: Rectangle { color: root.theme.mediaScrim; radius: 4 }
                                }
                                GlyphIcon {
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    anchors.margins: 6
                                    glyph: tile.image ? PlatformGlyphs.image : quick.choice.isAudioMode ? PlatformGlyphs.audio : PlatformGlyphs.video
                                    color: !tile.image && quick.choice.isAudioMode ? ThemeColorService.readableOn(root.theme.audioMark, root.theme.mediaGround) : root.theme.onMedia
                                    size: 16
                                }
                                KeyStop {
                                    enabled: !tile.disabled
                                    name: String(tile.index + 1)
                                    onActivated: quick.choice.toggleItem(tile.index)
                                }
                                TapHandler {
                                    enabled: !tile.disabled
                                    onTapped: quick.choice.toggleItem(tile.index)
                                }
                            }
                        }
                        Rectangle {
                            objectName: "carouselFooter"
                            visible: carousel.chosen > 0
                            Layout.fillWidth: true
                            implicitHeight: 36
                            radius: 8
                            color: quick.choice.isAudioMode ? root.theme.audioMark : ThemeColorService.accentFill
                            Label {
                                objectName: "carouselFooterText"
                                anchors.centerIn: parent
                                color: ThemeColorService.textOn(parent.color)
                                text: Catalog.text("quick_download", quick.choice.isAudioMode ? "items_chosen_audio" : "items_chosen",
                                                   {n: carousel.chosen})
                            }
                        }
                    }
                }

                // The download area.
                GlassCard {
                    id: progressCard
                    objectName: "quickDownloadProgressCard"
                    Layout.fillWidth: true
                    dark: root.dark
                    visible: quick.choice.resolvedUrl.length > 0 && quick.runs.isDownloading
                    ColumnLayout {
                        width: parent.width
                        ProgressBar {
                            objectName: "quickDownloadProgress"
                            Layout.fillWidth: true
                            indeterminate: quick.runs.isPreparingDownload
                            value: quick.runs.downloadProgress
                        }
                        Label {
                            objectName: "quickDownloadItemLine"
                            visible: quick.runs.totalItems > 1
                            text: Catalog.text("quick_download", "item_of_total", {current: quick.runs.currentItem, total: quick.runs.totalItems})
                            color: root.textColor
                        }
                        Label {
                            objectName: "quickDownloadProgressLine"
                            text: quick.runs.isPreparingDownload ? root.t("dialog_quick_download")
                                  : quick.choice.isAudioMode ? Catalog.text("quick_download", "downloading_audio_text", {percent: Catalog.percent(Math.floor(quick.runs.downloadProgress * 100))})
                                  : Catalog.text("quick_download", "downloading_text", {"%": Math.floor(quick.runs.downloadProgress * 100)})
                            color: root.textColor
                        }
                        Label {
                            objectName: "quickDownloadStatus"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: quick.runs.statusText
                            textFormat: Text.PlainText
                            color: root.subtleColor
                        }
                    }
                }
                GlassButton {
                    objectName: "quickDownloadStart"
                    Layout.fillWidth: true
                    visible: quick.choice.resolvedUrl.length > 0
                    enabled: !quick.runs.isDownloading && !(quick.choice.isMultiItem && quick.choice.selectedItems.length === 0)
                    glyph: quick.runs.isDownloading ? PlatformGlyphs.stock("hourglass_empty") : PlatformGlyphs.download
                    text: !quick.runs.isDownloading ? quick.choice.downloadButtonLabel
                          : quick.runs.totalItems <= 1 ? root.t("button_downloading")
                          : Catalog.text("quick_download", "button_downloading_items", {current: quick.runs.currentItem, total: quick.runs.totalItems})
                    onClicked: quick.startDownload()
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: quick.choice.resolvedUrl.length > 0
                    spacing: 12
                    GlassButton {
                        objectName: "quickDownloadCancel"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        outlined: true
                        glyph: quick.runs.isDownloading ? PlatformGlyphs.close : PlatformGlyphs.refresh
                        text: quick.runs.isDownloading ? root.t("button_cancel") : root.t("button_reset")
                        onClicked: quick.cancelDownload()
                    }
                    GlassButton {
                        objectName: "quickDownloadBrowser"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        outlined: true
                        enabled: root.trimmedLink.length > 0
                        glyph: PlatformGlyphs.openInNew
                        text: root.t("browser_button")
                        onClicked: quick.browser.openLink()
                    }
                }
            }
        }
    }

    // The supported-sites dialog.
    Dialog {
        id: moreSites
        objectName: "moreSitesDialog"
        anchors.centerIn: parent
        width: Math.min(root.width - 48, 440)
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: root.auth("sites_more_dialog_title")
        contentItem: ScrollView {
            implicitHeight: Math.min(moreText.implicitHeight, root.height * 0.5)
            ColumnLayout {
                id: moreText
                width: moreSites.availableWidth
                Label { Layout.fillWidth: true; wrapMode: Text.Wrap; text: root.auth("sites_more_dialog_intro") }
                Label { text: root.auth("sites_more_dialog_examples_label"); font.bold: true }
                Label { Layout.fillWidth: true; wrapMode: Text.Wrap; text: root.auth("sites_more_dialog_examples") }
            }
        }
        footer: DialogButtonBox {
            AccentButton {
                objectName: "moreSitesClose"
                text: root.auth("sites_more_dialog_close")
                onClicked: moreSites.close()
            }
        }
    }

    MaintenanceSheet {
        id: maintenance
        quick: root.quick
        dark: root.dark
    }

    DownloadCompletePopup {
        id: completePopup
        objectName: "downloadCompletePopup"
        x: (root.width - width) / 2
        // By the height its content asks for: the height the popup takes once placed follows its
        // place, which would move it again.
        y: root.height - implicitHeight - 24
        width: Math.min(root.width - 32, 560)
        onShareRequested: function(path) { DownloadsRouter.shareFile(path) }
        onFolderRequested: DownloadsRouter.downloadsScreenRequested()
    }

    QuickDownloadBanner { quick: root.quick }
    QuickDownloadDialog { quick: root.quick }
    QuickDownloadToast { id: toast }
}
