// Not bound: Qt 6.4 refuses to let a Loader make a bound component ("outside its creation
// context"), and the sections' previews are made that way.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Platform
import Corvane.Ui

// The toolbar customiser: the top bar, the bottom navigation and the menu's quick access, each with
// a preview of its bar and its rows (remove, drag to reorder, add); the two bars can be synced and
// the whole layout reset. Every change is written at once; the bars follow.
Page {
    id: page
    objectName: "customizeToolbarPage"

    readonly property alias layoutState: layout
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property var theme: page.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property color cardColor: page.theme.card
    readonly property color borderColor: page.theme.divider
    readonly property color textColor: page.theme.text
    readonly property color mutedColor: page.theme.textSecondary
    readonly property color accent: ThemeColorService.accent
    signal closeRequested()
    onCloseRequested: if (page.StackView.view && page.StackView.view.currentItem === page) page.StackView.view.pop()

    function t(key) { return Catalog.text("browser_extra", key) }
    function glyph(icon) { return PlatformGlyphs.stock(icon) }

    CustomizeToolbarPageState {
        id: layout
        windowWidth: page.Window.width > 0 ? page.Window.width : page.width
        onMessageRequested: function(text) { MessageBars.show(text, 2000) }
    }

    background: Rectangle { color: page.theme.scaffold }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "customizeBack"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: page.textColor }
                onClicked: page.closeRequested()
            }
            Label {
                text: page.t("customize_toolbar")
                font.bold: true
                font.pixelSize: 18
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "customizeResetButton"
                text: page.t("customize_reset")
                icon.name: ""
                contentItem: RowLayout {
                    spacing: 6
                    GlyphIcon { glyph: page.glyph("restart_alt"); size: 18; color: page.accent }
                    Label { text: page.t("customize_reset"); color: page.accent }
                }
                onClicked: resetDialog.open()
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "customizeScroller"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        interactive: !page.dragging
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            readonly property real maxWidth: layout.windowWidth >= 1024 ? 880 : layout.windowWidth >= 600 ? 720 : scroller.width
            width: Math.min(scroller.width - 32, column.maxWidth)
            x: (scroller.width - width) / 2
            y: 16
            spacing: 12

            // Apply to top and bottom.
            Rectangle {
                objectName: "syncCard"
                Layout.fillWidth: true
                implicitHeight: syncRow.implicitHeight + 28
                radius: 14
                color: page.cardColor
                border.color: page.borderColor
                RowLayout {
                    id: syncRow
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 12
                    Rectangle {
                        width: 40
                        height: 40
                        radius: 10
                        color: page.accent
                        GlyphIcon { anchors.centerIn: parent; glyph: page.glyph("sync_alt"); size: 22; color: ThemeColorService.textOn(page.accent) }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: Catalog.text("chrome_settings", "nav_apply_to_both")
                            font.bold: true
                            color: page.textColor
                        }
                        Label {
                            Layout.fillWidth: true
                            text: Catalog.text("chrome_settings", "nav_apply_to_both_sub")
                            wrapMode: Text.Wrap
                            color: page.mutedColor
                            font.pixelSize: 12
                        }
                    }
                    GlyphIcon { glyph: page.glyph("chevron_right"); size: 22; color: page.mutedColor }
                }
                TapHandler { onTapped: syncDialog.open() }
            }

            Label {
                Layout.fillWidth: true
                text: page.t("toolbar_hint_long_press")
                wrapMode: Text.Wrap
                color: page.mutedColor
                font.pixelSize: 12
            }

            Repeater {
                model: layout.surfaces()
                delegate: Section {}
            }
        }
    }

    property bool dragging: false

    // One surface: header with its count, the preview, the rows and the add button.
    component Section: ColumnLayout {
        id: section
        required property string modelData
        required property int index
        readonly property string surface: section.modelData
        readonly property var rows: (layout.revision, layout.rows(section.surface))
        readonly property var ids: section.rows.map(function(row) { return row.id })
        readonly property string titleKey: section.surface === "top_bar" ? "customize_top_bar"
                                         : section.surface === "bottom_nav" ? "customize_bottom_nav" : "customize_menu_strip"
        objectName: "section-" + section.surface
        Layout.fillWidth: true
        Layout.topMargin: section.index > 0 ? 24 : 8
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: page.t(section.titleKey).toUpperCase()
                font.pixelSize: 12
                font.bold: true
                color: page.mutedColor
            }
            Rectangle {
                implicitWidth: badge.implicitWidth + 14
                implicitHeight: 22
                radius: 11
                color: Qt.alpha(page.accent, 0.15)
                Label {
                    id: badge
                    textFormat: Text.PlainText
                    objectName: "count-" + section.surface
                    anchors.centerIn: parent
                    text: (layout.revision, layout.countText(section.surface))
                    font.pixelSize: 12
                    font.bold: true
                    color: page.accent
                }
            }
        }

        Loader {
            objectName: "preview-" + section.surface
            Layout.fillWidth: true
            active: section.ids.length > 0
            visible: active
            sourceComponent: section.surface === "top_bar" ? topPreview
                           : section.surface === "bottom_nav" ? bottomPreview : stripPreview
            property var ids: section.ids
        }

        Label {
            visible: section.surface === "bottom_nav"
            Layout.fillWidth: true
            text: page.t("bottom_nav_search_field_mode_hint")
            wrapMode: Text.Wrap
            color: page.mutedColor
            font.pixelSize: 12
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: rowColumn.implicitHeight
            radius: 14
            color: page.cardColor
            border.color: page.borderColor
            visible: section.rows.length > 0
            ReorderableList {
                id: rowColumn
                width: parent.width
                fitContent: true
                itemExtent: 52
                interactive: false
                model: section.rows
                onMoveRequested: function(from, to) { layout.moveAction(section.surface, from, to) }
                delegate: ActionRow {
                    surface: section.surface
                    list: rowColumn
                }
            }
        }

        Button {
            objectName: "add-" + section.surface
            Layout.fillWidth: true
            flat: true
            text: "+  " + page.t("customize_add")
            background: Rectangle {
                radius: 12
                color: "transparent"
                border.color: page.borderColor
            }
            onClicked: {
                if (layout.mayAdd(section.surface))
                    addSheet.openFor(section.surface)
            }
        }
    }

    // One row: the leading glyph, the label, remove (or the lock of a required id) and the handle.
    component ActionRow: Item {
        id: row
        required property var modelData
        required property int index
        required property string surface
        required property ReorderableList list
        readonly property string actionId: row.modelData.id
        readonly property real rowHeight: 52
        objectName: "row-" + row.surface + "-" + row.actionId
        width: parent ? parent.width : 0
        height: row.rowHeight
        z: handle.held ? 2 : 0
        transform: Translate { y: row.list.shiftOf(row.index) }

        Rectangle {
            anchors.fill: parent
            color: handle.held ? Qt.alpha(page.accent, 0.08) : "transparent"
            radius: 14
        }
        Rectangle {
            visible: row.index > 0
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 56
            height: 1
            color: page.borderColor
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 6
            spacing: 12
            Item {
                implicitWidth: 30
                implicitHeight: 30
                // A miniature address field.
                Rectangle {
                    visible: row.actionId === "url_bar"
                    anchors.centerIn: parent
                    width: 30; height: 16; radius: 8
                    color: "transparent"
                    border.color: page.mutedColor
                    GlyphIcon { x: 3; anchors.verticalCenter: parent.verticalCenter; glyph: page.glyph("lock"); size: 9; color: page.mutedColor }
                    Rectangle { x: 14; anchors.verticalCenter: parent.verticalCenter; width: 12; height: 2; color: page.mutedColor }
                }
                Rectangle {
                    visible: row.actionId === "app_home"
                    anchors.fill: parent
                    radius: 8
                    color: Qt.alpha(page.accent, 0.18)
                    GlyphIcon { anchors.centerIn: parent; glyph: page.glyph("apps"); size: 18; color: page.accent }
                }
                Rectangle {
                    visible: row.actionId === "tabs"
                    anchors.fill: parent
                    radius: 8
                    color: page.theme.overlay
                    Rectangle {
                        anchors.centerIn: parent
                        width: 16; height: 14; radius: 3
                        color: "transparent"
                        border.color: page.textColor
                        border.width: 1.5
                        Rectangle { anchors.centerIn: parent; width: 3; height: 3; radius: 1.5; color: page.textColor }
                    }
                }
                GlyphIcon {
                    visible: row.actionId !== "url_bar" && row.actionId !== "app_home" && row.actionId !== "tabs"
                    anchors.centerIn: parent
                    glyph: page.glyph(row.modelData.icon)
                    size: 22
                    color: row.modelData.known ? page.textColor : page.mutedColor
                }
            }
            Label {
                objectName: "rowLabel"
                Layout.fillWidth: true
                text: row.modelData.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: page.textColor
            }
            ToolButton {
                objectName: "remove-" + row.surface + "-" + row.actionId
                enabled: !row.modelData.required
                opacity: row.modelData.required ? 0.45 : 1
                ToolTip.text: row.modelData.required ? page.t("customize_required") : page.t("customize_remove")
                ToolTip.visible: hovered
                contentItem: GlyphIcon {
                    glyph: page.glyph(row.modelData.required ? "lock" : "close")
                    size: 20
                    color: page.mutedColor
                }
                onClicked: layout.removeAction(row.surface, row.actionId)
            }
            // The drag handle: pressing and dragging it moves the row.
            Item {
                implicitWidth: 36
                implicitHeight: 36
                GlyphIcon { anchors.centerIn: parent; glyph: page.glyph("drag_handle"); size: 22; color: page.mutedColor }
                ReorderGrip {
                    id: handle
                    objectName: "handle-" + row.surface + "-" + row.actionId
                    anchors.fill: parent
                    list: row.list
                    index: row.index
                    onHeldChanged: page.dragging = handle.held
                }
            }
        }
    }

    // A boxed preview tile: the action's glyph, or the special forms of the bars.
    component PreviewTile: Rectangle {
        id: tile
        required property string actionId
        property real tileWidth: 38
        property real tileHeight: 38
        implicitWidth: tile.tileWidth
        implicitHeight: tile.tileHeight
        radius: 9
        color: page.theme.overlay
        readonly property bool known: layout.iconOf(tile.actionId) !== "help_outline"
        GlyphIcon {
            visible: tile.actionId !== "tabs"
            anchors.centerIn: parent
            glyph: page.glyph(tile.actionId === "url_bar" ? "search" : tile.actionId === "app_home" ? "apps"
                              : layout.iconOf(tile.actionId))
            size: 20
            color: tile.known || tile.actionId === "url_bar" ? page.textColor : page.mutedColor
        }
        Rectangle {
            visible: tile.actionId === "tabs"
            anchors.centerIn: parent
            width: 16; height: 14; radius: 3
            color: "transparent"
            border.color: page.textColor
            border.width: 1.5
            Rectangle { anchors.centerIn: parent; width: 3; height: 3; radius: 1.5; color: page.textColor }
        }
        Rectangle {
            visible: tile.actionId === "downloads"
            x: parent.width - 12
            y: 5
            width: 7; height: 7; radius: 3.5
            color: page.accent
        }
    }

    component AddressPill: Rectangle {
        implicitHeight: 30
        radius: 15
        color: page.theme.overlay
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 8
            GlyphIcon { glyph: page.glyph("lock"); size: 14; color: page.mutedColor }
            Rectangle { Layout.fillWidth: true; height: 3; radius: 1.5; color: page.mutedColor; opacity: 0.5 }
        }
    }

    Component {
        id: topPreview
        Rectangle {
            id: topRoot
            objectName: "topBarPreview"
            readonly property var ids: parent ? parent.ids : []
            implicitHeight: previewColumn.implicitHeight + 12
            radius: 12
            color: page.cardColor
            border.color: page.borderColor
            ColumnLayout {
                id: previewColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 6
                spacing: 4
                // The caption row: tab list, one tab, new tab, private, the window buttons.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    GlyphIcon { glyph: page.glyph("expand_more"); size: 16; color: page.mutedColor }
                    Rectangle {
                        Layout.preferredWidth: 150
                        Layout.preferredHeight: 24
                        radius: 6
                        color: page.theme.overlay
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            anchors.rightMargin: 6
                            GlyphIcon { glyph: page.glyph("public"); size: 12; color: page.mutedColor }
                            Rectangle { Layout.fillWidth: true; height: 3; color: page.mutedColor; opacity: 0.5 }
                            GlyphIcon { glyph: page.glyph("close"); size: 12; color: page.mutedColor }
                        }
                    }
                    GlyphIcon { glyph: page.glyph("add"); size: 16; color: page.mutedColor }
                    GlyphIcon { glyph: page.glyph("visibility_off"); size: 16; color: page.mutedColor }
                    Item { Layout.fillWidth: true }
                    Repeater {
                        model: ["menu", "remove", "fullscreen", "close"]
                        delegate: GlyphIcon {
                            required property string modelData
                            glyph: page.glyph(modelData)
                            size: 14
                            color: page.mutedColor
                        }
                    }
                }
                RowLayout {
                    objectName: "topBarPreviewRow"
                    Layout.fillWidth: true
                    spacing: 4
                    Repeater {
                        model: topRoot.ids
                        delegate: Loader {
                            id: slot
                            required property string modelData
                            Layout.fillWidth: slot.modelData === "url_bar"
                            sourceComponent: slot.modelData === "url_bar" ? pill : box
                            Component { id: pill; AddressPill {} }
                            Component { id: box; PreviewTile { actionId: slot.modelData } }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: bottomPreview
        Rectangle {
            id: bar
            objectName: "bottomNavPreview"
            readonly property var ids: parent ? parent.ids : []
            readonly property bool searchField: (layout.revision, layout.previewSearchField())
            implicitHeight: 58
            radius: 29
            color: page.cardColor
            border.color: page.borderColor
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 4
                Repeater {
                    model: bar.ids
                    delegate: Loader {
                        id: slot
                        required property string modelData
                        readonly property bool field: slot.modelData === "search" && bar.searchField
                        objectName: "bottomPreview-" + slot.modelData
                        Layout.fillWidth: slot.field
                        sourceComponent: slot.field ? pill : box
                        Component { id: pill; AddressPill { implicitHeight: 42; radius: 21 } }
                        Component { id: box; PreviewTile { actionId: slot.modelData; tileWidth: 46; tileHeight: 42 } }
                    }
                }
            }
        }
    }

    Component {
        id: stripPreview
        Rectangle {
            objectName: "menuStripPreview"
            readonly property var ids: parent ? parent.ids : []
            implicitHeight: 54
            radius: 12
            color: page.cardColor
            border.color: page.borderColor
            ListView {
                anchors.fill: parent
                anchors.margins: 6
                orientation: ListView.Horizontal
                spacing: 6
                clip: true
                model: parent.ids
                delegate: PreviewTile {
                    required property string modelData
                    actionId: modelData
                    tileWidth: 46
                    tileHeight: 42
                }
            }
        }
    }

    // The add sheet: the surface's candidates, in the surface's order.
    Popup {
        id: addSheet
        objectName: "customizeAddSheet"
        property string surface: ""
        property var candidates: []
        function openFor(surface) {
            addSheet.surface = surface
            addSheet.candidates = layout.addCandidates(surface)
            addSheet.open()
        }
        parent: Overlay.overlay
        modal: true
        focus: true
        padding: 0
        width: Math.min(parent ? parent.width : page.width, 720)
        height: Math.min((parent ? parent.height : page.height) * 0.8, sheetColumn.implicitHeight + 24)
        x: ((parent ? parent.width : page.width) - width) / 2
        y: (parent ? parent.height : page.height) - height
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: page.theme.scrim }
        background: Rectangle { radius: 20; color: page.theme.scaffold }
        contentItem: Flickable {
            contentHeight: sheetColumn.implicitHeight
            clip: true
            ColumnLayout {
                id: sheetColumn
                width: parent.width
                spacing: 0
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 10
                    width: 36; height: 4; radius: 2
                    color: page.mutedColor
                }
                Label {
                    Layout.margins: 16
                    text: page.t("customize_add")
                    font.bold: true
                    font.pixelSize: 16
                }
                Repeater {
                    model: addSheet.candidates
                    delegate: ItemDelegate {
                        id: candidate
                        required property var modelData
                        objectName: "candidate-" + candidate.modelData.id
                        Layout.fillWidth: true
                        contentItem: RowLayout {
                            spacing: 14
                            GlyphIcon { glyph: page.glyph(candidate.modelData.icon); size: 22; color: page.textColor }
                            Label { Layout.fillWidth: true; text: candidate.modelData.label; textFormat: Text.PlainText }
                        }
                        onClicked: {
                            layout.addAction(addSheet.surface, candidate.modelData.id)
                            addSheet.close()
                        }
                    }
                }
            }
        }
    }

    // Which bar's layout both bars take.
    Dialog {
        id: syncDialog
        objectName: "customizeSyncDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: Catalog.text("chrome_settings", "nav_apply_to_both")
        width: Math.min(420, (parent ? parent.width : page.width) - 48)
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            Repeater {
                model: [{answer: "top", key: "nav_sync_use_top", icon: "vertical_align_top"},
                        {answer: "bottom", key: "nav_sync_use_bottom", icon: "vertical_align_bottom"}]
                delegate: ItemDelegate {
                    id: choice
                    required property var modelData
                    objectName: "sync-" + choice.modelData.answer
                    Layout.fillWidth: true
                    contentItem: RowLayout {
                        spacing: 12
                        GlyphIcon { glyph: page.glyph(choice.modelData.icon); size: 22; color: page.accent }
                        Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: page.t(choice.modelData.key); wrapMode: Text.Wrap }
                    }
                    onClicked: {
                        syncDialog.close()
                        layout.syncBars(choice.modelData.answer)
                    }
                }
            }
        }
    }

    Dialog {
        id: resetDialog
        objectName: "customizeResetDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: page.t("customize_reset_title")
        Label {
            width: Math.min(360, (resetDialog.parent ? resetDialog.parent.width : page.width) - 96)
            text: page.t("customize_reset_msg")
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            DialogButton {
                objectName: "customizeResetCancel"
                text: page.t("cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            AccentButton {
                objectName: "customizeResetConfirm"
                text: page.t("customize_reset")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: layout.resetLayout()
    }
}
