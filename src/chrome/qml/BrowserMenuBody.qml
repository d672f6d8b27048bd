pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The browser menu as it is drawn, the same in the side panel, the bottom sheet and the menu
// sheet's live preview: the site chip, the quick-action strip (hold and drag to reorder), the
// account tile, the tile cards by section with the zoom row, and the customise card. Every entry
// goes through the BrowserMenu state. As a preview it follows the same lists but takes no input
// and names its entries apart from the menu's own.
Item {
    id: root
    required property BrowserMenu menu
    property bool dark: false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool preview: false

    readonly property color textColor: root.theme.text
    readonly property color mutedColor: root.theme.textSecondary
    readonly property color cardColor: root.theme.card
    readonly property color borderColor: root.theme.overlay
    readonly property color tint: root.theme.overlay

    function glyph(icon) { return PlatformGlyphs.stock(icon) }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Rectangle {
            visible: !root.preview
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 40
            Layout.preferredHeight: 4
            radius: 2
            color: root.mutedColor
            opacity: 0.5
        }

        // The site chip: padlock or info glyph, the host, secure or not.
        Rectangle {
            objectName: root.preview ? "previewUrlChip" : "menuUrlChip"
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
                    color: ThemeColorService.readableOn(root.menu.chipSecure ? ThemeColorService.success : root.theme.warning,
                                                                             root.cardColor)
                }
                Label {
                    Layout.fillWidth: true
                    text: root.menu.chipHost
                    textFormat: Text.PlainText
                    // A host reads left to right in every language but starts beside its glyph, on
                    // the leading side: the alignment is set, so mirroring moves it.
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    color: root.textColor
                    font.pixelSize: 13
                }
                Label {
                    textFormat: Text.PlainText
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

            ReorderableList {
                id: strip
                objectName: root.preview ? "previewQuickStrip" : "menuQuickStrip"
                anchors.fill: parent
                anchors.margins: 6
                orientation: ListView.Horizontal
                spacing: 6
                itemExtent: 46
                clip: true
                interactive: !strip.dragging && !root.preview
                model: root.menu.quickActions
                readonly property int dragIndex: strip.reorder.dragIndex
                onMoveRequested: function(from, to) { root.menu.reorderQuickActions(from, to) }

                delegate: Item {
                    id: slot
                    required property var modelData
                    required property int index
                    readonly property string actionId: slot.modelData.id
                    readonly property bool enabledTap: slot.actionId === "back" ? root.menu.canGoBack
                                                     : slot.actionId === "forward" ? root.menu.canGoForward : true
                    objectName: (root.preview ? "previewQa-" : "qa-") + slot.actionId
                    width: 46
                    height: 42
                    z: grip.held ? 2 : 0
                    scale: grip.held ? 1.08 : 1
                    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
                    transform: Translate { x: strip.shiftOf(slot.index) }

                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: root.tint
                        ToolTip.visible: grip.containsMouse && !grip.held
                        ToolTip.text: slot.modelData.label
                        ToolTip.delay: 600
                        GlyphIcon {
                            anchors.centerIn: parent
                            visible: slot.actionId !== "tabs"
                            glyph: root.glyph(slot.modelData.icon)
                            size: 20
                            color: root.textColor
                            // Back or forward with nowhere to go: an inactive control, faded.
                            enabled: slot.enabledTap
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
                            border.color: Qt.alpha(root.textColor, 0.6)
                            Label {
                                id: counter
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: root.menu.tabCountText
                                font.pixelSize: 11
                                font.bold: true
                                color: root.textColor
                            }
                        }
                    }
                    // A tap runs the action; a hold picks the button up, and a hold without a move
                    // opens the strip's customisation.
                    ReorderGrip {
                        id: grip
                        anchors.fill: parent
                        list: strip
                        index: slot.index
                        startOnHold: true
                        enabled: !root.preview
                        hoverEnabled: true
                        onTapped: root.menu.dispatchQuickAction(slot.actionId)
                        onHeldInPlace: root.menu.customizeQuickActionsRequested()
                    }
                }
            }
        }

        // Tiles: section headers and cards, then the customise card.
        Flickable {
            id: body
            objectName: root.preview ? "previewTilesBody" : "menuTilesBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            interactive: !root.preview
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
                    onCloseMenuRequested: if (!root.preview) root.menu.requestClose()
                }

                Repeater {
                    model: root.menu.sections
                    delegate: ColumnLayout {
                        id: section
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            textFormat: Text.PlainText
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
                                        namePrefix: root.preview ? "previewTile-" : "tile-"
                                    }
                                }
                            }
                        }
                    }
                }

                // The customise card.
                Rectangle {
                    visible: !root.preview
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

}
