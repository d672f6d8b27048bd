import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Corvane.Home
import Corvane.I18n
import Corvane.Platform
import Corvane.Ui

// The home background's customise sheet: header with reset, the mode control, the preview, the
// category chips, search, the theme grid, dim and blur, the automatic change, and the set and
// add-photo buttons. A tapped tile is only staged until the set button commits it.
//
// No `pragma ComponentBehavior: Bound` in this file: the body is an inline component made by the
// Loader below, which Qt 6.4 refuses to create from a bound file ("Cannot instantiate bound
// component outside its creation context") and the sheet came up empty. Delegates name what they
// use through their required properties and the ids of the sheet.
Popup {
    id: sheet
    objectName: "customiseSheet"

    property HomeBackgroundNotifier notifier: null
    property bool appDark: true
    // The state of the sheet shown now (a new one for every opening), null while closed.
    readonly property CustomiseSheetState sheetState: content.item ? content.item.sheetState : null
    readonly property color accent: ThemeColorService.accent
    readonly property bool dark: sheet.appDark
    readonly property var colours: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property color textColor: sheet.colours.text
    readonly property color secondary: sheet.colours.textSecondary
    readonly property color neutral: sheet.colours.chip
    readonly property color hairline: sheet.colours.divider
    // The accent as symbols and text on the sheet's chips (and so on its card), and on a ground of
    // its own.
    readonly property color accentInk: ThemeColorService.readableOn(sheet.accent, sheet.neutral)
    function accentOn(ground) { return ThemeColorService.readableOn(sheet.accent, ground) }
    // Thumbnails are decoded at this width, by the warm-up and by the tiles alike.
    readonly property int thumbDecodeWidth: 180

    // A type name reaches only enums under Qt 6.4, not invokables: texts come from the catalog,
    // the grid's columns from the state.
    function t(key) { return Catalog.text("themes", key) }

    // One labelled slider of the tools panel; it follows the stored value and reports every move.
    component AdjustControl: ColumnLayout {
        id: control
        property string glyphName
        property string labelKey
        property string valueText
        property real to: 1
        property real value: 0
        signal moved(real value)
        Layout.fillWidth: true
        spacing: 2
        RowLayout {
            spacing: 6
            GlyphIcon { glyph: PlatformGlyphs.stock(control.glyphName); size: 16; color: sheet.sheetState && sheet.sheetState.adjustEnabled ? sheet.accentInk : sheet.secondary }
            Label { Layout.fillWidth: true; text: sheet.t(control.labelKey); font.pixelSize: 11; font.weight: Font.DemiBold; color: sheet.textColor; elide: Text.ElideRight }
            Label { objectName: control.objectName + "Value"; text: control.valueText; font.pixelSize: 10; font.weight: Font.DemiBold; color: sheet.secondary }
        }
        Slider {
            objectName: control.objectName + "Slider"
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            from: 0
            to: control.to
            value: control.value
            enabled: sheet.sheetState !== null && sheet.sheetState.adjustEnabled
            onMoved: control.moved(value)
        }
    }

    // White text on a small dark box, over the preview.
    component Pill: Rectangle {
        property alias text: pillText.text
        property int fontSize: 12
        property bool bold: true
        property real maxTextWidth: 200
        width: pillText.width + 16
        height: pillText.implicitHeight + 8
        radius: 8
        color: sheet.colours.mediaScrim
        Text {
            id: pillText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.maxTextWidth)
            elide: Text.ElideRight
            textFormat: Text.PlainText
            color: sheet.colours.onMedia
            font.pixelSize: parent.fontSize
            font.weight: parent.bold ? Font.DemiBold : Font.Normal
        }
    }

    parent: Overlay.overlay
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    width: Math.min(parent ? parent.width : 800, 920)
    height: (parent ? parent.height : 600) * 0.93
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 16

    background: Rectangle {
        color: sheet.colours.card
        radius: 24
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 24; color: parent.color }
    }

    contentItem: Loader {
        id: content
        active: sheet.visible
        onLoaded: Qt.callLater(function() { if (content.item) content.item.sheetState.opened() })
        sourceComponent: ColumnLayout {
        spacing: 12
        readonly property alias sheetState: sheetState

        Connections {
            target: MessageBars
            function onActionTriggered(id) { if (id === sheetState.undoBar) sheetState.undoReset() }
        }

        CustomiseSheetState {
            id: sheetState
            background: sheet.notifier
            appDark: sheet.appDark
            property int undoBar: -1
            onMessageRequested: function(key, duration, action) {
                MessageBars.dismiss()
                sheetState.undoBar = MessageBars.show(sheet.t(key), duration, action !== "" ? sheet.t(action) : "")
            }
            onIsOpenChanged: if (!sheetState.isOpen) sheet.close()
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: sheet.t("home_background")
                font.pixelSize: 20
                font.bold: true
                elide: Text.ElideRight
                color: sheet.textColor
            }
            Button {
                objectName: "resetBackground"
                visible: sheetState.background !== null && sheetState.background.hasBackground
                flat: true
                text: sheet.t("bg_reset")
                onClicked: sheetState.reset()
            }
            RoundButton {
                objectName: "closeCustomise"
                flat: true
                contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("close"); size: 22; color: sheet.textColor }
                onClicked: sheet.close()
            }
        }

        ModeSegmentedControl {
            Layout.fillWidth: true
            mode: sheetState.mode
            dark: sheet.dark
            secondary: sheet.secondary
            onSegmentTapped: function(index) { sheetState.setMode(index) }
        }

        // The preview: the staged or applied entry with the blur and dim in force, a miniature of
        // the home page, and the entry's name, kind, mode and credit.
        Item {
            id: preview
            objectName: "previewStrip"
            Layout.fillWidth: true
            Layout.preferredHeight: 164
            readonly property var theme: sheetState.previewTheme
            readonly property bool previewDark: sheetState.mode === 2 || (sheetState.mode === 0 && sheet.appDark)
            readonly property bool isApplied: sheet.notifier !== null && sheet.notifier.revision >= 0
                                              && sheet.notifier.themeFor(preview.previewDark).id === preview.theme.id
            readonly property bool adjusted: !preview.theme.isDefault && sheet.notifier !== null
            clip: true
            Item {
                id: previewMedia
                anchors.fill: parent
                Repeater {
                    model: ["picker-preview-" + preview.theme.id + "-" + (preview.previewDark ? "dark" : "light")]
                    delegate: BackgroundMediaLayer {
                        required property var modelData
                        width: previewMedia.width
                        height: previewMedia.height
                        theme: preview.theme
                        dark: preview.previewDark
                        localFile: preview.isApplied ? sheet.notifier.localFileUrlFor(preview.previewDark) : ""
                        posterFile: preview.isApplied ? sheet.notifier.localPosterUrlFor(preview.previewDark) : ""
                        fallbackColor: (preview.previewDark ? ScreenTheme.darkColors : ScreenTheme.lightColors).chip
                    }
                }
            }
            FastBlur {
                objectName: "previewBlur"
                anchors.fill: parent
                visible: preview.adjusted && sheet.notifier.blur > 0.5
                source: previewMedia
                radius: visible ? sheet.notifier.blur * 2 : 0
            }
            Rectangle {
                objectName: "previewDim"
                anchors.fill: parent
                visible: preview.adjusted && sheet.notifier.overlayOpacity > 0.01
                color: sheet.colours.mediaGround
                opacity: visible ? sheet.notifier.overlayOpacity : 0
            }
            // The home page in small: the search bar and four tiles.
            Rectangle {
                id: miniSearch
                x: 24; y: 36
                width: parent.width - 48
                height: 30
                radius: 15
                color: sheet.colours.glass
                GlyphIcon { anchors.left: parent.left; anchors.leftMargin: 10; anchors.verticalCenter: parent.verticalCenter; glyph: PlatformGlyphs.search; size: 15; color: sheet.colours.onMedia }
                Rectangle { anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; width: 8; height: 8; radius: 4; color: sheet.accent }
            }
            Row {
                anchors.top: miniSearch.bottom
                anchors.topMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Math.max(12, (miniSearch.width - 4 * 30) / 3)
                Repeater {
                    model: 4
                    delegate: Rectangle { width: 30; height: 30; radius: 8; color: sheet.colours.glass }
                }
            }
            Pill {
                objectName: "previewLabel"
                anchors.left: parent.left; anchors.bottom: parent.bottom; anchors.margins: 10
                maxTextWidth: preview.width / 2 - 32
                text: sheetState.previewLabel
            }
            Row {
                objectName: "previewVideoBadge"
                visible: preview.theme.hasVideo
                anchors.left: parent.left; anchors.top: parent.top; anchors.margins: 10
                spacing: 4
                GlyphIcon { glyph: PlatformGlyphs.stock("volume_off"); size: 14; color: sheet.colours.onMedia }
                GlyphIcon { glyph: PlatformGlyphs.stock("repeat"); size: 14; color: sheet.colours.onMedia }
                Text { text: sheet.t("preview_hd_badge"); color: sheet.colours.onMedia; font.pixelSize: 11; font.bold: true }
            }
            Rectangle {
                objectName: "previewModeBadge"
                visible: sheetState.mode !== 0
                anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 10
                width: modeBadgeRow.implicitWidth + 14
                height: 24
                radius: 8
                color: sheet.colours.mediaScrim
                Row {
                    id: modeBadgeRow
                    anchors.centerIn: parent
                    spacing: 4
                    GlyphIcon { glyph: sheetState.mode === 1 ? PlatformGlyphs.lightMode : PlatformGlyphs.stock("dark_mode"); size: 13; color: sheet.colours.onMedia }
                    Text { text: sheet.t(sheetState.mode === 1 ? "bg_light_mode" : "bg_dark_mode"); color: sheet.colours.onMedia; font.pixelSize: 11 }
                }
            }
            Pill {
                objectName: "previewCredit"
                visible: preview.theme.photoCredit !== ""
                anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 10
                fontSize: 9
                bold: false
                text: "📷 " + Catalog.text("themes", "photo_by_name", {name: preview.theme.photoCredit})
            }
            Rectangle {
                objectName: "previewDownload"
                anchors.fill: parent
                visible: sheet.notifier !== null && sheet.notifier.isDownloading && sheet.notifier.themeId === preview.theme.id
                color: sheet.colours.mediaScrim
                Column {
                    anchors.centerIn: parent
                    spacing: 6
                    BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; width: 36; height: 36; running: parent.visible }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: sheet.notifier ? Catalog.percent(Math.floor(sheet.notifier.downloadProgress * 100)) : ""
                        color: sheet.colours.onMedia
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
        }

        // The tools header: dim and blur in force, and the panel it opens.
        Rectangle {
            id: toolsHeader
            objectName: "toolsHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            radius: 12
            color: sheet.neutral
            Accessible.role: Accessible.Button
            Accessible.name: sheet.t(sheetState.toolsOpen ? "bg_close_adjustments" : "bg_tap_preview_adjust")
            Accessible.onPressAction: sheetState.toggleTools()
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                GlyphIcon { glyph: PlatformGlyphs.stock("tune"); size: 18; color: sheet.accentInk }
                Label { text: sheet.t("bg_adjust"); font.pixelSize: 13; font.bold: true; color: sheet.textColor }
                Label {
                    objectName: "toolsSummary"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    text: sheetState.toolsSummary
                    elide: Text.ElideRight
                    font.pixelSize: 10
                    color: sheet.secondary
                }
                GlyphIcon { glyph: PlatformGlyphs.search; size: 14; color: sheet.secondary }
                GlyphIcon { glyph: PlatformGlyphs.stock("autorenew"); size: 14; color: sheet.secondary }
                GlyphIcon {
                    glyph: PlatformGlyphs.stock("expand_more")
                    size: 20
                    color: sheet.secondary
                    rotation: sheetState.toolsOpen ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
                }
            }
            KeyStop { name: toolsHeader.Accessible.name; onActivated: sheetState.toggleTools() }
            TapHandler { onTapped: sheetState.toggleTools() }
        }

        Item {
            id: toolsPanel
            objectName: "toolsPanel"
            Layout.fillWidth: true
            Layout.preferredHeight: sheetState.toolsOpen ? toolsColumn.implicitHeight : 0
            // Its column lays out only what is visible: shown from the moment the panel opens.
            visible: sheetState.toolsOpen || height > 0
            clip: true
            Behavior on Layout.preferredHeight { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

            Column {
                id: toolsColumn
                width: parent.width
                spacing: 10

                // Dim and blur, side by side.
                Rectangle {
                    objectName: "adjustSliders"
                    width: parent.width
                    height: 74
                    radius: 14
                    color: sheet.neutral
                    opacity: sheetState.adjustEnabled ? 1 : 0.45
                    Behavior on opacity { NumberAnimation { duration: 180 } }
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 10
                        AdjustControl {
                            objectName: "dimControl"
                            glyphName: "brightness_6"
                            labelKey: "bg_overlay_dim"
                            valueText: Catalog.percent(Math.round((sheet.notifier ? sheet.notifier.overlayOpacity : 0) * 100))
                            to: 0.7
                            value: sheet.notifier ? sheet.notifier.overlayOpacity : 0
                            onMoved: function(v) { sheet.notifier.setOverlayOpacity(v) }
                        }
                        Rectangle { Layout.fillHeight: true; width: 1; color: sheet.hairline }
                        AdjustControl {
                            objectName: "blurControl"
                            glyphName: "blur_on"
                            labelKey: "bg_overlay_blur"
                            valueText: Math.round(sheet.notifier ? sheet.notifier.blur : 0) + "px"
                            to: 15
                            value: sheet.notifier ? sheet.notifier.blur : 0
                            onMoved: function(v) { sheet.notifier.setBlur(v) }
                        }
                    }
                }

                // The grid's search and the automatic change's toggle.
                RowLayout {
                    width: parent.width
                    spacing: 8
                    IconTextField {
                        id: searchField
                        objectName: "themeSearch"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 42
                        placeholderText: Catalog.text("chrome_settings", "search_label")
                        startPadding: 38
                        endPadding: sheetState.query !== "" ? 38 : 12
                        color: sheet.textColor
                        text: sheetState.query
                        inputMethodHints: Qt.ImhNoPredictiveText
                        background: Rectangle { radius: 13; color: sheet.neutral }
                        onTextEdited: sheetState.query = searchField.text
                        GlyphIcon {
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: PlatformGlyphs.search
                            size: 18
                            color: sheet.secondary
                        }
                        ToolButton {
                            objectName: "clearThemeSearch"
                            visible: sheetState.query !== ""
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            ToolTip.text: Catalog.text("downloads_search", "search_clear")
                            ToolTip.visible: hovered
                            contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("close"); size: 18; color: sheet.secondary }
                            onClicked: sheetState.clearQuery()
                        }
                    }
                    Rectangle {
                        objectName: "autoCardToggle"
                        Layout.preferredWidth: 42
                        Layout.preferredHeight: 42
                        radius: 13
                        color: sheetState.autoCardOpen ? ThemeColorService.accentGlow : sheet.neutral
                        ToolTip.text: sheet.t("bg_auto_switch")
                        ToolTip.visible: autoToggleHover.hovered
                        GlyphIcon {
                            anchors.centerIn: parent
                            glyph: PlatformGlyphs.stock("autorenew")
                            size: 20
                            color: sheetState.autoCardOpen ? sheet.accentOn(Qt.tint(sheet.neutral, ThemeColorService.accentGlow)) : sheet.secondary
                        }
                        Rectangle {
                            objectName: "autoOnDot"
                            visible: sheet.notifier !== null && sheet.notifier.autoRotateEnabled
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 6
                            width: 7; height: 7; radius: 3.5
                            color: ThemeColorService.success
                        }
                        HoverHandler { id: autoToggleHover }
                        KeyStop { name: sheet.t("bg_auto_switch"); onActivated: sheetState.toggleAutoCard() }
                        TapHandler { onTapped: sheetState.toggleAutoCard() }
                    }
                }

                // The automatic change.
                Rectangle {
                    objectName: "autoSwitchCard"
                    visible: sheetState.autoCardOpen
                    width: parent.width
                    height: visible ? 64 : 0
                    radius: 14
                    color: sheet.neutral
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 8
                        spacing: 10
                        Rectangle {
                            id: autoMark
                            width: 36; height: 36; radius: 10
                            color: Qt.alpha(sheet.accent, sheet.dark ? 0.18 : 0.12)
                            GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("autorenew"); size: 20; color: sheet.accentOn(Qt.tint(sheet.neutral, autoMark.color)) }
                        }
                        Column {
                            Layout.fillWidth: true
                            Label { width: parent.width; text: sheet.t("bg_auto_switch"); font.pixelSize: 13; font.bold: true; elide: Text.ElideRight; color: sheet.textColor }
                            Label {
                                objectName: "autoState"
                                width: parent.width
                                text: sheet.notifier && sheet.notifier.autoRotateEnabled
                                      ? sheet.t(sheetState.autoIntervalLabel(sheet.notifier.autoRotateMinutes)) : sheet.t("bg_auto_off")
                                font.pixelSize: 11
                                elide: Text.ElideRight
                                color: sheet.secondary
                            }
                        }
                        ToolButton {
                            objectName: "autoInterval"
                            ToolTip.text: sheet.t("bg_auto_interval")
                            ToolTip.visible: hovered
                            contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("schedule"); size: 20; color: sheet.secondary }
                            onClicked: intervalMenu.open()
                            FittedMenu {
                                id: intervalMenu
                                objectName: "autoIntervalMenu"
                                Instantiator {
                                    model: sheetState.intervalChoices
                                    onObjectAdded: function(index, object) { intervalMenu.insertItem(index, object) }
                                    onObjectRemoved: function(index, object) { intervalMenu.removeItem(object) }
                                    delegate: MenuItem {
                                        required property var modelData
                                        objectName: "interval_" + modelData.minutes
                                        text: sheet.t(modelData.labelKey)
                                        checkable: true
                                        checked: sheet.notifier !== null && sheet.notifier.autoRotateMinutes === modelData.minutes
                                        onTriggered: sheetState.chooseInterval(modelData.minutes)
                                    }
                                }
                            }
                        }
                        ToolButton {
                            objectName: "shuffleNow"
                            enabled: sheet.notifier !== null && !sheet.notifier.isDownloading
                            ToolTip.text: sheet.t("bg_shuffle_now")
                            ToolTip.visible: hovered
                            contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("shuffle"); size: 20; color: sheet.accentInk }
                            onClicked: sheet.notifier.rotateWallpaperNow()
                        }
                        Switch {
                            objectName: "autoChangeSwitch"
                            checked: sheet.notifier ? sheet.notifier.autoRotateEnabled : false
                            onToggled: sheet.notifier.setAutoRotateEnabled(checked)
                        }
                    }
                }
            }
        }

        // Category chips: only those with entries in the mode's brightness.
        ListView {
            objectName: "categoryChips"
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            orientation: ListView.Horizontal
            spacing: 8
            // Every chip is made at once and kept, so that Tab meets them in their order both ways
            // (a chip made late, as the row scrolls, would come last in the keys' order).
            cacheBuffer: 20000
            model: sheetState.chips
            delegate: Rectangle {
                id: chip
                required property var modelData
                readonly property bool chosen: sheetState.selectedCategory === chip.modelData.category
                height: 40
                width: chipLabel.implicitWidth + 28
                radius: 20
                color: chip.chosen ? ThemeColorService.accentFill : sheet.neutral
                Behavior on color { ColorAnimation { duration: 180 } }
                Label {
                    id: chipLabel
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: sheet.t(chip.modelData.labelKey)
                    font.pixelSize: 13
                    font.weight: chip.chosen ? Font.DemiBold : Font.Normal
                    color: chip.chosen ? ThemeColorService.onAccent : sheet.textColor
                }
                KeyStop { name: chipLabel.text; onActivated: sheetState.selectedCategory = chip.modelData.category }
                TapHandler { onTapped: sheetState.selectedCategory = chip.modelData.category }
            }
        }

        // The thumbnails of the offered entries ahead of the grid's scrolling, at the tiles' decode
        // width, so that they come from the image cache once their tiles are made.
        Item {
            objectName: "thumbnailWarmUp"
            visible: false
            Repeater {
                model: sheetState.warmUrls
                delegate: Image {
                    required property string modelData
                    asynchronous: true
                    source: modelData
                    sourceSize.width: sheet.thumbDecodeWidth
                }
            }
        }

        GridView {
            id: themeGrid
            objectName: "themeGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // (A short grid, as in a laptop's window, takes more columns: a row shows whole with its names.)
            readonly property int columns: sheetState.themeGridColumns(width, height)
            // Cells 0.82 as wide as high, 10 apart.
            cellWidth: width / columns
            cellHeight: (cellWidth - 10) / 0.82 + 10
            model: sheetState.themes
            // One Tab stop: the arrows move among the tiles, Return or Space picks the one marked.
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: themeGrid.currentItem ? themeGrid.currentItem.label : ""
            Keys.onReturnPressed: themeGrid.pick()
            Keys.onEnterPressed: themeGrid.pick()
            Keys.onSpacePressed: themeGrid.pick()
            function pick() { if (themeGrid.currentItem) sheetState.onTileSelected(themeGrid.currentItem.themeId) }
            // Dragging the grid puts a keyboard away.
            onDraggingChanged: if (themeGrid.dragging) { themeGrid.forceActiveFocus(); Qt.inputMethod.hide() }
            delegate: Item {
                id: tile
                required property var theme
                required property string themeId
                required property string label
                required property bool pending
                required property bool applied
                required property bool selected
                required property real progress
                readonly property bool downloading: tile.progress >= 0
                readonly property bool tileDark: sheetState.modeDark
                readonly property var stops: tile.theme.gradientFor(tile.tileDark)
                width: themeGrid.cellWidth
                height: themeGrid.cellHeight
                // The tile the arrows marked holds the grid's focus: the keyboard ring lies round it.
                readonly property bool visualFocus: tile.activeFocus

                Item {
                    id: thumb
                    objectName: "tileThumb"
                    x: 5; y: 5
                    width: parent.width - 10
                    height: parent.height - 10 - tileLabel.height - 4
                    layer.enabled: true
                    layer.effect: OpacityMask { maskSource: thumbMask }

                    Rectangle { anchors.fill: parent; color: sheet.neutral }
                    // The user's own photo and the default.
                    Column {
                        visible: tile.theme.isCustom
                        anchors.centerIn: parent
                        spacing: 4
                        GlyphIcon { anchors.horizontalCenter: parent.horizontalCenter; glyph: PlatformGlyphs.stock("add_photo_alternate"); size: 32; color: sheet.accentInk }
                        Label { anchors.horizontalCenter: parent.horizontalCenter; text: sheet.t("bg_add_photo"); font.pixelSize: 10; color: sheet.textColor }
                    }
                    GlyphIcon {
                        visible: tile.theme.isDefault
                        anchors.centerIn: parent
                        glyph: PlatformGlyphs.stock("format_color_reset")
                        size: 32
                        color: sheet.secondary
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: tile.theme.kind === "solid"
                        color: visible ? tile.theme.solidFor(tile.tileDark) : "transparent"
                    }
                    LinearGradient {
                        anchors.fill: parent
                        visible: tile.theme.kind === "gradient"
                        start: Qt.point(0, 0)
                        end: Qt.point(width, height)
                        gradient: Gradient {
                            GradientStop { position: 0; color: tile.stops.length >= 2 ? tile.stops[0] : sheet.neutral }
                            GradientStop { position: 1; color: tile.stops.length >= 2 ? tile.stops[tile.stops.length - 1] : sheet.neutral }
                        }
                    }
                    // A photograph or a video: the local copy when it is the one applied, else the
                    // thumbnail from the network.
                    Image {
                        id: localPicture
                        anchors.fill: parent
                        readonly property url file: !tile.applied || sheet.notifier === null || sheet.notifier.revision < 0 ? ""
                            : (tile.theme.kind === "video" ? sheet.notifier.localPosterUrlFor(tile.tileDark)
                               : tile.theme.kind === "image" ? sheet.notifier.localFileUrlFor(tile.tileDark) : "")
                        visible: file.toString() !== "" && status === Image.Ready
                        source: file
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        sourceSize.width: sheet.thumbDecodeWidth
                    }
                    Image {
                        id: networkThumb
                        objectName: "tileThumb"
                        anchors.fill: parent
                        readonly property bool wanted: (tile.theme.kind === "image" || tile.theme.kind === "video") && !localPicture.visible
                        visible: wanted && status === Image.Ready
                        source: wanted ? tile.theme.resolvedThumb : ""
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        sourceSize.width: sheet.thumbDecodeWidth
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 20; height: 20
                        visible: networkThumb.wanted && networkThumb.status === Image.Loading
                        running: visible
                    }
                    GlyphIcon {
                        objectName: "tileBroken"
                        anchors.centerIn: parent
                        visible: networkThumb.wanted && (networkThumb.status === Image.Error || networkThumb.source.toString() === "")
                        glyph: PlatformGlyphs.stock("broken_image")
                        size: 24
                        color: sheet.secondary
                    }

                    // The marks over the picture.
                    Rectangle {
                        objectName: "tileVariantBadge"
                        visible: tile.theme.variant !== 0
                        anchors.left: parent.left; anchors.top: parent.top; anchors.margins: 6
                        width: 22; height: 22; radius: 11
                        color: sheet.colours.mediaScrim
                        GlyphIcon { anchors.centerIn: parent; glyph: tile.theme.isDarkOnly ? PlatformGlyphs.stock("dark_mode") : PlatformGlyphs.lightMode; size: 13; color: sheet.colours.onMedia }
                    }
                    Rectangle {
                        objectName: "tilePlayBadge"
                        visible: tile.theme.hasVideo && !tile.downloading
                        anchors.left: parent.left; anchors.top: parent.top; anchors.margins: 6
                        width: 27; height: 27; radius: 13.5
                        color: sheet.colours.mediaScrim
                        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("play_circle"); size: 18; color: sheet.colours.onMedia }
                    }
                    // The credit on its own scrim: it reads over any picture, and over the
                    // tile's ground while the picture is still loading.
                    Rectangle {
                        objectName: "tileCreditScrim"
                        visible: tile.theme.photoCredit !== "" && !tile.downloading
                        anchors.left: parent.left; anchors.bottom: parent.bottom
                        anchors.leftMargin: 4; anchors.bottomMargin: 3
                        width: tileCredit.width + 4; height: tileCredit.implicitHeight + 2
                        radius: 3
                        // Darker than the theme's scrim: its small text reads on the light ground
                        // of a tile whose picture is still loading.
                        color: Qt.alpha(sheet.colours.mediaScrim, Math.max(sheet.colours.mediaScrim.a, 0.8))
                        Text {
                            id: tileCredit
                            objectName: "tileCredit"
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, thumb.width - 6 - 34)
                            text: tile.theme.photoCredit
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 9
                            color: sheet.colours.onMedia
                        }
                    }
                    Rectangle {
                        objectName: "tileProgress"
                        anchors.fill: parent
                        visible: tile.downloading
                        color: sheet.colours.mediaScrim
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            ProgressBar { anchors.horizontalCenter: parent.horizontalCenter; width: 36; value: Math.max(0, tile.progress) }
                            Text {
                                textFormat: Text.PlainText
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: Catalog.percent(Math.floor(Math.max(0, tile.progress) * 100))
                                color: sheet.colours.onMedia
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    Rectangle {
                        objectName: "tileCheck"
                        visible: tile.selected && !tile.downloading
                        anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 6
                        width: 26; height: 26; radius: 13
                        color: ThemeColorService.accentFill
                        opacity: tile.pending ? 0.85 : 1
                        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("check"); size: 16; color: ThemeColorService.onAccent }
                    }
                }
                Rectangle { id: thumbMask; anchors.fill: thumb; radius: 16; visible: false }
                Rectangle {
                    objectName: "tileBorder"
                    anchors.fill: thumb
                    visible: tile.selected
                    radius: 16
                    color: "transparent"
                    border.width: 2.5
                    border.color: Qt.alpha(sheet.accent, tile.pending ? 0.7 : 1)
                }
                Label {
                    id: tileLabel
                    objectName: "tileName"
                    anchors.top: thumb.bottom
                    anchors.topMargin: 4
                    x: 5
                    width: parent.width - 10
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.label
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.bold: tile.selected
                    elide: Text.ElideRight
                    color: tile.selected ? sheet.accentOn(sheet.colours.card) : sheet.textColor
                }
                TapHandler { onTapped: sheetState.onTileSelected(tile.themeId) }
            }
        }

        SetButton {
            Layout.fillWidth: true
            isDownloading: sheetState.background !== null && sheetState.background.isDownloading
            downloadProgress: sheetState.background !== null ? sheetState.background.downloadProgress : 0
            unappliedSelection: sheetState.hasUnappliedSelection
            dark: sheet.dark
            mode: sheetState.mode
            pickingPhoto: sheetState.pickingPhoto
            onCommitRequested: sheetState.commit()
            onAddPhotoRequested: sheetState.pickPhoto()
        }
    }
    }
    }
