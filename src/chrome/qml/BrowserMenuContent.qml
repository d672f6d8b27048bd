pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The browser menu's content, the same in the side panel and the bottom sheet: the menu itself
// (BrowserMenuBody) and its two customisation sheets, for the strip's actions and for the rows.
Item {
    id: root
    required property BrowserMenu menu
    property bool dark: false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors

    readonly property color textColor: root.theme.text
    readonly property color mutedColor: root.theme.textSecondary
    readonly property color cardColor: root.theme.card
    readonly property color borderColor: root.theme.overlay
    readonly property color tint: root.theme.overlay
    readonly property color accent: ThemeColorService.accent

    function glyph(icon) { return PlatformGlyphs.stock(icon) }

    BrowserMenuBody {
        anchors.fill: parent
        menu: root.menu
        dark: root.dark
    }

    // The two sheets are made the first time each is asked for: made with the menu, closed, they cost
    // every opening of it their rows, and the menu sheet a second copy of the whole menu (its live
    // preview).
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
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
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
                // The drag handle.
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 4
                    radius: 2
                    color: root.mutedColor
                    opacity: 0.5
                }
            }
        }
    }

    // Ticks which actions the strip shows (its order changes by dragging in the strip).
    LazyPopup {
        id: quickSheet
        SheetPopup {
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
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: choice.modelData.label
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: root.textColor
                    }
                    CheckBox {
                        objectName: "qaChoice-" + choice.modelData.id
                        checked: choice.modelData.ticked
                        // The box shows what is stored, not the click: an id that stands twice stays
                        // ticked after its first occurrence goes.
                        onToggled: {
                            root.menu.setQuickActionTicked(choice.modelData.id, checked)
                            checked = Qt.binding(function() { return choice.modelData.ticked })
                        }
                    }
                }
            }
        }
    }

    // A caption of the menu sheet.
    component SheetHeader: Label {
        font.pixelSize: 11 // whole pixels only
        font.bold: true
        font.letterSpacing: 0.3
        color: root.mutedColor
    }

    // The menu's rows: a live preview of the menu, the shown rows (remove, settings locked, drag by
    // the handle to reorder) and the hidden ones with add.
    LazyPopup {
        id: menuSheet
        SheetPopup {
            objectName: "customizeMenuSheet"
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ToolButton {
                    objectName: "customizeMenuBack"
                    ToolTip.text: root.menu.actionLabel("back")
                    ToolTip.visible: hovered
                    background: Rectangle {
                        radius: 10
                        color: Qt.alpha(root.accent, root.dark ? 0.18 : 0.10)
                    }
                    contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 20; color: root.accent }
                    onClicked: menuSheet.close()
                }
                Label {
                    Layout.fillWidth: true
                    text: Catalog.text("browser_extra", "menu_customize_title")
                    font.pixelSize: 16
                    font.bold: true
                    color: root.textColor
                }
            }
            Label {
                Layout.fillWidth: true
                text: Catalog.text("browser_extra", "menu_customize_subtitle")
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: root.mutedColor
            }
            SheetHeader { text: Catalog.text("browser_extra", "menu_customize_live_preview").toUpperCase() }
            // The top of the menu as it is now; it takes no input, so it shows the first 300 pixels.
            Rectangle {
                objectName: "menuLivePreview"
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                radius: 14
                clip: true
                color: root.theme.scaffold
                border.color: root.borderColor
                BrowserMenuBody {
                    anchors.fill: parent
                    menu: root.menu
                    dark: root.dark
                    preview: true
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: true
                    preventStealing: true
                    onWheel: function(wheel) { wheel.accepted = true }
                }
            }
            SheetHeader { text: Catalog.text("browser_extra", "menu_customize_shown_header").toUpperCase() }
            ReorderableList {
                id: shownList
                objectName: "customizeMenuShown"
                Layout.fillWidth: true
                Layout.preferredHeight: shownList.implicitHeight
                fitContent: true
                itemExtent: 48
                interactive: false
                model: root.menu.shownTiles
                onMoveRequested: function(from, to) { root.menu.moveTile(from, to) }
                delegate: Item {
                    id: shown
                    required property var modelData
                    required property int index
                    objectName: "shownTile-" + shown.modelData.id
                    width: shownList.width
                    height: 48
                    z: handle.held ? 2 : 0
                    transform: Translate { y: shownList.shiftOf(shown.index) }
                    Rectangle {
                        anchors.fill: parent
                        radius: 10
                        color: handle.held ? root.tint : "transparent"
                    }
                    RowLayout {
                        anchors.fill: parent
                        spacing: 12
                        GlyphIcon { glyph: root.glyph(shown.modelData.icon); size: 22; color: root.mutedColor }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: shown.modelData.label
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: root.textColor
                        }
                        ToolButton {
                            objectName: "removeTile-" + shown.modelData.id
                            enabled: !shown.modelData.locked
                            ToolTip.text: Catalog.text("browser_extra", "menu_customize_hidden_header")
                            ToolTip.visible: hovered && !shown.modelData.locked
                            contentItem: GlyphIcon {
                                glyph: PlatformGlyphs.stock(shown.modelData.locked ? "lock" : "remove_circle_outline")
                                size: shown.modelData.locked ? 18 : 20
                                color: root.mutedColor
                            }
                            onClicked: root.menu.removeTile(shown.modelData.id)
                        }
                        // The drag starts at the handle, at once.
                        Item {
                            implicitWidth: 36
                            implicitHeight: 36
                            GlyphIcon { anchors.centerIn: parent; glyph: root.glyph("drag_handle"); size: 22; color: root.mutedColor }
                            ReorderGrip {
                                id: handle
                                objectName: "tileHandle-" + shown.modelData.id
                                anchors.fill: parent
                                list: shownList
                                index: shown.index
                            }
                        }
                    }
                }
            }
            SheetHeader {
                visible: root.menu.hiddenTiles.length > 0
                text: Catalog.text("browser_extra", "menu_customize_hidden_header").toUpperCase()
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
                        textFormat: Text.PlainText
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
                        Material.foreground: root.accent
                        onClicked: root.menu.addTile(hidden.modelData.id)
                    }
                }
            }
        }
    }
}
