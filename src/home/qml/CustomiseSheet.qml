import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Home
import Corvane.I18n
import Corvane.Navigation
import Corvane.Shell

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
    readonly property color textColor: sheet.dark ? "white" : "#1C1C1E"
    readonly property color secondary: sheet.dark ? "#8E8E93" : "#6C6C70"

    // A type name reaches only enums under Qt 6.4, not invokables: texts come from the catalog,
    // the grid's columns from the state.
    function t(key) { return Catalog.text("themes", key) }

    parent: Overlay.overlay
    modal: true
    width: Math.min(parent ? parent.width : 800, 920)
    height: (parent ? parent.height : 600) * 0.93
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 16

    background: Rectangle {
        color: sheet.dark ? "#141416" : "#FFFFFF"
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

        // Same for both, light, dark.
        Row {
            objectName: "modeControl"
            Layout.fillWidth: true
            Repeater {
                model: [["link", "bg_same_for_both"], ["light_mode", "bg_light_mode"], ["dark_mode", "bg_dark_mode"]]
                delegate: Rectangle {
                    id: segment
                    required property var modelData
                    required property int index
                    width: (sheet.availableWidth) / 3
                    height: 36
                    radius: 10
                    color: sheetState.mode === segment.index ? ThemeColorService.accentGlow : "transparent"
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        GlyphIcon { glyph: PlatformGlyphs.stock(segment.modelData[0]); size: 16; color: sheetState.mode === segment.index ? sheet.accent : sheet.secondary }
                        Label { text: sheet.t(segment.modelData[1]); font.pixelSize: 11; color: sheetState.mode === segment.index ? sheet.accent : sheet.secondary }
                    }
                    TapHandler { onTapped: sheetState.setMode(segment.index) }
                }
            }
        }

        // The preview.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 110
            radius: 16
            clip: true
            color: "transparent"
            BackgroundMediaLayer {
                anchors.fill: parent
                theme: sheetState.previewTheme
                dark: sheetState.modeDark
            }
        }

        // Category chips: only those with entries in the mode's brightness.
        ListView {
            objectName: "categoryChips"
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            orientation: ListView.Horizontal
            spacing: 8
            model: sheetState.chips
            delegate: Rectangle {
                id: chip
                required property var modelData
                height: 30
                width: chipLabel.implicitWidth + 24
                radius: 15
                color: sheetState.selectedCategory === chip.modelData.category ? sheet.accent : (sheet.dark ? "#2C2C2E" : "#EEEEF0")
                Label {
                    id: chipLabel
                    anchors.centerIn: parent
                    text: sheet.t(chip.modelData.labelKey)
                    font.pixelSize: 12
                    color: sheetState.selectedCategory === chip.modelData.category ? "white" : sheet.textColor
                }
                TapHandler { onTapped: sheetState.selectedCategory = chip.modelData.category }
            }
        }

        GridView {
            id: themeGrid
            objectName: "themeGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            readonly property int columns: sheetState.themeGridColumns(width)
            cellWidth: width / columns
            cellHeight: cellWidth * 1.3
            model: sheetState.themes
            delegate: Item {
                id: tile
                required property var theme
                required property string themeId
                required property string label
                required property bool selected
                required property real progress
                width: themeGrid.cellWidth
                height: themeGrid.cellHeight
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 12
                    clip: true
                    border.width: tile.selected ? 2 : 0
                    border.color: sheet.accent
                    color: sheet.dark ? "#2C2C2E" : "#EEEEF0"
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: tile.selected ? 2 : 0
                        radius: 10
                        visible: tile.theme.kind === "solid" || tile.theme.kind === "gradient"
                        color: tile.theme.kind === "solid" ? tile.theme.solidFor(sheetState.modeDark) : "transparent"
                        gradient: tile.theme.kind === "gradient" ? tileGradient : null
                        Gradient {
                            id: tileGradient
                            GradientStop { position: 0; color: tile.theme.gradientFor(sheetState.modeDark)[0] || "transparent" }
                            GradientStop { position: 1; color: tile.theme.gradientFor(sheetState.modeDark).slice(-1)[0] || "transparent" }
                        }
                    }
                    Image {
                        anchors.fill: parent
                        visible: tile.theme.resolvedThumb !== ""
                        source: tile.theme.resolvedThumb
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        sourceSize.width: 300
                    }
                    Label {
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 6
                        text: tile.label
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        elide: Text.ElideRight
                        color: "white"
                        style: Text.Raised
                        styleColor: "#80000000"
                    }
                    ProgressBar { visible: tile.progress >= 0; anchors.centerIn: parent; width: parent.width * 0.6; value: tile.progress }
                }
                TapHandler { onTapped: sheetState.onTileSelected(tile.themeId) }
            }
        }

        // Dim and blur.
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            visible: sheetState.background !== null
            Label { text: sheet.t("bg_overlay_dim"); color: sheet.secondary; font.pixelSize: 12 }
            Slider {
                objectName: "dimSlider"
                Layout.fillWidth: true
                from: 0; to: 0.7
                value: sheetState.background ? sheetState.background.overlayOpacity : 0
                onMoved: sheetState.background.setOverlayOpacity(value)
            }
            Label { text: sheet.t("bg_overlay_blur"); color: sheet.secondary; font.pixelSize: 12 }
            Slider {
                objectName: "blurSlider"
                Layout.fillWidth: true
                from: 0; to: 15
                value: sheetState.background ? sheetState.background.blur : 0
                onMoved: sheetState.background.setBlur(value)
            }
            Label { text: sheet.t("bg_auto_switch"); color: sheet.secondary; font.pixelSize: 12 }
            Switch {
                objectName: "autoChangeSwitch"
                checked: sheetState.background ? sheetState.background.autoRotateEnabled : false
                onToggled: sheetState.background.setAutoRotateEnabled(checked)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Button {
                objectName: "setBackground"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                // The background first: reading it first settles the state's own binding to it before
                // this one follows the selection.
                visible: (sheetState.background !== null && sheetState.background.isDownloading) || sheetState.hasUnappliedSelection
                enabled: !(sheetState.background !== null && sheetState.background.isDownloading) && !sheetState.pickingPhoto
                text: sheetState.background !== null && sheetState.background.isDownloading ? sheet.t("bg_downloading")
                      : sheet.t(sheetState.mode === 1 ? "bg_set_for_light" : sheetState.mode === 2 ? "bg_set_for_dark" : "bg_set_background")
                onClicked: sheetState.commit()
            }
            Button {
                objectName: "addPhoto"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                enabled: !sheetState.pickingPhoto
                text: sheet.t("bg_add_photo")
                onClicked: sheetState.pickPhoto()
            }
        }
    }
    }
    }
