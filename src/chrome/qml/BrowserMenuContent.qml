pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Shell

// The browser menu's content, the same in the side panel and the bottom sheet: drag handle, the
// site chip, the quick-action strip (hold and drag to reorder), the tile cards by section with the
// zoom row, and the customise card. Every entry goes through the BrowserMenu state.
Item {
    id: root
    required property BrowserMenu menu
    property bool dark: false

    readonly property color textColor: root.dark ? "white" : "#1A1A1A"
    readonly property color mutedColor: root.dark ? "#9A9AA0" : "#6B6B70"
    readonly property color cardColor: root.dark ? "#1C1C1E" : "white"
    readonly property color borderColor: root.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
    readonly property color tint: root.dark ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(0, 0, 0, 0.05)
    readonly property color accent: ThemeColorService.accent

    function glyph(icon) { return PlatformGlyphs.stock(icon) }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 40
            Layout.preferredHeight: 4
            radius: 2
            color: root.mutedColor
            opacity: 0.5
        }

        // The site chip: padlock or info glyph, the host, secure or not.
        Rectangle {
            objectName: "menuUrlChip"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            radius: 12
            color: root.cardColor
            border.color: root.borderColor
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                GlyphIcon {
                    glyph: root.menu.chipSecure ? PlatformGlyphs.stock("lock") : PlatformGlyphs.info
                    size: 15
                    color: root.menu.chipSecure ? (root.dark ? "#32D74B" : "#34C759") : (root.dark ? "#FF9F0A" : "#FF9500")
                }
                Label {
                    Layout.fillWidth: true
                    text: root.menu.chipHost
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: root.textColor
                    font.pixelSize: 13
                }
                Label {
                    text: Catalog.text("browser_extra", root.menu.chipSecure ? "secure_site" : "not_secure_site")
                    color: root.mutedColor
                    font.pixelSize: 11
                }
            }
        }

        // The quick-action strip.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 50 + 12
            radius: 14
            color: root.cardColor
            border.color: root.borderColor

            ListView {
                id: strip
                objectName: "menuQuickStrip"
                anchors.fill: parent
                anchors.margins: 6
                orientation: ListView.Horizontal
                spacing: 6
                clip: true
                interactive: strip.dragIndex < 0
                model: root.menu.quickActions
                property int dragIndex: -1

                delegate: Item {
                    id: slot
                    required property var modelData
                    required property int index
                    readonly property string actionId: slot.modelData.id
                    readonly property bool enabledTap: slot.actionId === "back" ? root.menu.canGoBack
                                                     : slot.actionId === "forward" ? root.menu.canGoForward : true
                    objectName: "qa-" + slot.actionId
                    width: 46
                    height: 42
                    z: held.dragging ? 2 : 0
                    scale: held.dragging ? 1.08 : 1
                    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }

                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: root.tint
                        ToolTip.visible: tapArea.containsMouse && !held.dragging
                        ToolTip.text: slot.modelData.label
                        ToolTip.delay: 600
                        GlyphIcon {
                            anchors.centerIn: parent
                            visible: slot.actionId !== "tabs"
                            glyph: root.glyph(slot.modelData.icon)
                            size: 20
                            color: root.textColor
                            opacity: slot.enabledTap ? 1 : 0.4
                        }
                        // The tabs counter.
                        Rectangle {
                            visible: slot.actionId === "tabs"
                            anchors.centerIn: parent
                            width: Math.max(22, counter.implicitWidth + 10)
                            height: 20
                            radius: 5
                            color: "transparent"
                            border.width: 1.5
                            border.color: Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.6)
                            Label {
                                id: counter
                                anchors.centerIn: parent
                                text: root.menu.tabCountText
                                font.pixelSize: 11
                                font.bold: true
                                color: root.textColor
                            }
                        }
                    }
                    MouseArea {
                        id: tapArea
                        anchors.fill: parent
                        hoverEnabled: true
                        pressAndHoldInterval: 450
                        property real pressX: 0
                        onPressed: function(mouse) { tapArea.pressX = mouse.x }
                        onClicked: root.menu.dispatchQuickAction(slot.actionId)
                        onPressAndHold: {
                            held.dragging = true
                            held.moved = false
                            strip.dragIndex = slot.index
                        }
                        onPositionChanged: function(mouse) {
                            if (!held.dragging)
                                return
                            held.offset = mouse.x - tapArea.pressX
                            if (Math.abs(held.offset) > 8)
                                held.moved = true
                        }
                        onReleased: {
                            if (!held.dragging)
                                return
                            const step = slot.width + strip.spacing
                            const shift = Math.round(held.offset / step)
                            const to = Math.max(0, Math.min(strip.count, slot.index + shift + (shift > 0 ? 1 : 0)))
                            const moved = held.moved && shift !== 0
                            const from = slot.index
                            held.dragging = false
                            held.offset = 0
                            strip.dragIndex = -1
                            // A hold without a move opens the strip's customisation.
                            if (moved)
                                root.menu.reorderQuickActions(from, to)
                            else
                                root.menu.customizeQuickActionsRequested()
                        }
                        onCanceled: {
                            held.dragging = false
                            held.offset = 0
                            strip.dragIndex = -1
                        }
                    }
                    QtObject {
                        id: held
                        property bool dragging: false
                        property bool moved: false
                        property real offset: 0
                    }
                    transform: Translate { x: held.offset }
                }
            }
        }

        // Tiles: section headers and cards, then the customise card.
        Flickable {
            id: body
            objectName: "menuTilesBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: tiles.implicitHeight + 20
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: tiles
                width: body.width
                spacing: 6

                // Who is signed in, first in the scrolling part.
                AccountTile {
                    dark: root.dark
                    onCloseMenuRequested: root.menu.requestClose()
                }

                Repeater {
                    model: root.menu.sections
                    delegate: ColumnLayout {
                        id: section
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            Layout.topMargin: 6
                            Layout.leftMargin: 4
                            text: section.modelData.header
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.3
                            color: root.mutedColor
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredHeight: rows.implicitHeight
                            radius: 14
                            color: root.cardColor
                            border.color: root.borderColor
                            Column {
                                id: rows
                                width: parent.width
                                Repeater {
                                    model: section.modelData.rows
                                    delegate: MenuTileRow {
                                        required property var modelData
                                        required property int index
                                        width: rows.width
                                        row: modelData
                                        menu: root.menu
                                        dark: root.dark
                                        showDivider: index > 0
                                    }
                                }
                            }
                        }
                    }
                }

                // The customise card.
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.preferredHeight: 56
                    radius: 14
                    color: root.cardColor
                    border.color: root.borderColor
                    MenuTileRow {
                        objectName: "tile-customize_menu"
                        anchors.fill: parent
                        menu: root.menu
                        dark: root.dark
                        row: ({ id: "customize_menu", kind: "tile", icon: "edit", outlined: false,
                                label: Catalog.text("browser_extra", "menu_customize_title"),
                                subtitle: Catalog.text("browser_extra", "menu_customize_subtitle"), trailing: "" })
                        onTapped: root.menu.customizeMenuRequested()
                    }
                }
            }
        }
    }

    Connections {
        target: root.menu
        function onCustomizeQuickActionsRequested() { quickSheet.open() }
        function onCustomizeMenuRequested() { menuSheet.open() }
    }

    component SheetPopup: Popup {
        id: sheetPopup
        default property alias body: sheetColumn.data
        parent: Overlay.overlay
        modal: true
        padding: 16
        width: parent ? Math.min(parent.width, 560) : 560
        height: parent ? Math.min(parent.height - 8, sheetColumn.implicitHeight + 32) : 400
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle { radius: 18; color: root.cardColor }
        contentItem: Flickable {
            contentHeight: sheetColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: sheetColumn
                width: parent.width
                spacing: 6
            }
        }
    }

    // Ticks which actions the strip shows (its order changes by dragging in the strip).
    SheetPopup {
        id: quickSheet
        objectName: "customizeQuickActionsSheet"
        Label {
            text: Catalog.text("browser_extra", "qa_customize_title")
            font.pixelSize: 16
            font.bold: true
            color: root.textColor
        }
        Label {
            Layout.fillWidth: true
            text: Catalog.text("browser_extra", "qa_customize_subtitle")
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: root.mutedColor
        }
        Repeater {
            model: root.menu.quickActionChoices
            delegate: RowLayout {
                id: choice
                required property var modelData
                Layout.fillWidth: true
                spacing: 12
                GlyphIcon { glyph: root.glyph(choice.modelData.icon); size: 22; color: root.mutedColor }
                Label {
                    Layout.fillWidth: true
                    text: choice.modelData.label
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: root.textColor
                }
                CheckBox {
                    objectName: "qaChoice-" + choice.modelData.id
                    checked: choice.modelData.ticked
                    onToggled: root.menu.setQuickActionTicked(choice.modelData.id, checked)
                }
            }
        }
    }

    // The menu's rows: shown ones with remove (settings locked) and move, hidden ones with add.
    SheetPopup {
        id: menuSheet
        objectName: "customizeMenuSheet"
        Label {
            text: Catalog.text("browser_extra", "menu_customize_title")
            font.pixelSize: 16
            font.bold: true
            color: root.textColor
        }
        Label {
            Layout.fillWidth: true
            text: Catalog.text("browser_extra", "menu_customize_subtitle")
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: root.mutedColor
        }
        Label {
            text: Catalog.text("browser_extra", "menu_customize_shown_header").toUpperCase()
            font.pixelSize: 12
            font.bold: true
            color: root.mutedColor
        }
        Repeater {
            model: root.menu.shownTiles
            delegate: RowLayout {
                id: shown
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 12
                GlyphIcon { glyph: root.glyph(shown.modelData.icon); size: 22; color: root.mutedColor }
                Label {
                    Layout.fillWidth: true
                    text: shown.modelData.label
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: root.textColor
                }
                ToolButton {
                    enabled: shown.index > 0
                    contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("expand_less"); size: 18; color: root.mutedColor }
                    onClicked: root.menu.moveTile(shown.index, shown.index - 1)
                }
                ToolButton {
                    objectName: "removeTile-" + shown.modelData.id
                    enabled: !shown.modelData.locked
                    ToolTip.text: Catalog.text("browser_extra", "menu_customize_hidden_header")
                    ToolTip.visible: hovered
                    contentItem: GlyphIcon {
                        glyph: PlatformGlyphs.stock(shown.modelData.locked ? "lock" : "remove_circle_outline")
                        size: shown.modelData.locked ? 18 : 20
                        color: root.mutedColor
                    }
                    onClicked: root.menu.removeTile(shown.modelData.id)
                }
            }
        }
        Label {
            visible: root.menu.hiddenTiles.length > 0
            text: Catalog.text("browser_extra", "menu_customize_hidden_header").toUpperCase()
            font.pixelSize: 12
            font.bold: true
            color: root.mutedColor
        }
        Repeater {
            model: root.menu.hiddenTiles
            delegate: RowLayout {
                id: hidden
                required property var modelData
                Layout.fillWidth: true
                spacing: 12
                GlyphIcon { glyph: root.glyph(hidden.modelData.icon); size: 22; color: root.mutedColor }
                Label {
                    Layout.fillWidth: true
                    text: hidden.modelData.label
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: root.textColor
                }
                Button {
                    objectName: "addTile-" + hidden.modelData.id
                    flat: true
                    text: "+ " + Catalog.text("browser_extra", "customize_add")
                    palette.buttonText: root.accent
                    onClicked: root.menu.addTile(hidden.modelData.id)
                }
            }
        }
    }
}
