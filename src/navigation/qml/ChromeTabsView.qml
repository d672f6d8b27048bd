pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Corvane.Home
import Corvane.I18n
import Corvane.Navigation
import Corvane.Platform
import Corvane.Ui

// The tab overview: all tabs (groups at their first tab), the groups list, or one open group, with
// search, the privacy filter, drag and drop into groups, selection mode and the undo toast. Its host
// gives the tabs and answers every action.
Item {
    id: view
    objectName: "chromeTabsView"

    property TabsOverviewHost host: null
    property bool dark: true
    readonly property var theme: view.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property HomeBackgroundNotifier background: HomeBackgroundOffer.notifier
    readonly property bool withBackground: view.background !== null && view.background.revision >= 0
                                           && view.background.hasBackgroundFor(view.dark)
    readonly property alias state: overview
    readonly property alias grid: tabGrid
    readonly property color accent: ThemeColorService.accent
    readonly property color titleColor: view.theme.text
    readonly property color mutedColor: OsselColors.textSecondary(view.dark)
    readonly property color surfaceColor: view.theme.card
    readonly property color pageColor: view.theme.scaffold
    readonly property color outlineColor: view.theme.outline
    readonly property real contentWidth: Math.min(view.width, 1120)
    readonly property bool allTabsPage: overview.openGroupId === "" && !overview.showGroups

    function t(key) { return Catalog.text("tabs_nav", key) }
    function tint(c, alpha) { return Qt.alpha(c, alpha) }
    function newTabLabel() {
        return overview.privacyFilter === ChromeTabsViewState.Private
            ? Catalog.text("desktop_menu", "new_incognito_tab") : view.t("tabs_new_tab")
    }

    ChromeTabsViewState {
        id: overview
        host: view.host
        accent: view.accent
        windowWidth: view.Window.window ? view.Window.window.width : view.width
        onNoticeRequested: function(text) { MessageBars.show(text, 4000) }
    }

    Rectangle {
        anchors.fill: parent
        visible: !view.withBackground
        color: view.pageColor
    }
    TabsBgLayer {
        anchors.fill: parent
        visible: view.withBackground
        notifier: view.background
        dark: view.dark
    }

    // ---- header
    Rectangle {
        id: header
        objectName: "tabsHeader"
        width: parent.width
        height: 56
        color: view.withBackground ? view.theme.veil : "transparent"

        Item {
            anchors.centerIn: parent
            width: view.contentWidth - 24
            height: parent.height

            // Leading control.
            RoundButton {
                id: backButton
                objectName: "groupBackButton"
                visible: overview.openGroupId !== ""
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("arrow_back"); size: 22; color: view.titleColor }
                onClicked: overview.closeGroupPage()
            }
            RoundButton {
                objectName: "addTabButton"
                visible: overview.openGroupId === "" && !overview.selection.selectionMode
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                flat: true
                Accessible.name: view.newTabLabel()
                contentItem: GlyphIcon {
                    glyph: overview.privacyFilter === ChromeTabsViewState.Private ? PlatformGlyphs.visibilityOff : PlatformGlyphs.stock("add")
                    size: 22
                    color: overview.privacyFilter === ChromeTabsViewState.Private ? ThemeColorService.readableOn(view.theme.privateMark, view.theme.scaffold) : view.titleColor
                }
                onClicked: overview.newTab()
            }
            RoundButton {
                objectName: "selectionCloseButton"
                visible: overview.selection.selectionMode && overview.openGroupId === ""
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                Accessible.name: view.t("tabs_cancel")
                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 22; color: view.titleColor }
                onClicked: overview.selection.exitSelectionMode()
            }

            // Centre.
            Text {
                objectName: "openGroupTitle"
                visible: overview.openGroupId !== ""
                anchors.centerIn: parent
                text: overview.openGroupName
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.bold: true
                color: overview.openGroupColor
            }
            Text {
                objectName: "selectionTitle"
                visible: overview.selection.selectionMode && overview.openGroupId === ""
                anchors.centerIn: parent
                text: overview.selection.selectedCount >= 0 ? overview.selection.selectionTitle() : ""
                font.pixelSize: 17
                font.bold: true
                color: view.titleColor
            }
            Rectangle {
                id: dualPill
                objectName: "dualPill"
                visible: overview.openGroupId === "" && !overview.selection.selectionMode
                anchors.centerIn: parent
                width: 132
                height: 36
                radius: 18
                color: view.theme.overlay
                // Behind the chosen segment, on the side the row of segments puts it in the reading
                // direction (right to left the tabs' segment lies on the right).
                Rectangle {
                    readonly property bool onRight: overview.showGroups !== dualPill.LayoutMirroring.enabled
                    width: parent.width / 2 - 4
                    height: parent.height - 6
                    y: 3
                    x: onRight ? parent.width / 2 + 1 : 3
                    radius: height / 2
                    color: ThemeColorService.accentFill
                    Behavior on x { NumberAnimation { duration: 200 } }
                }
                Row {
                    anchors.fill: parent
                    Item {
                        objectName: "pillTabsSegment"
                        width: dualPill.width / 2
                        height: dualPill.height
                        Text {
                            anchors.centerIn: parent
                            text: overview.tabCount
                            font.pixelSize: 14
                            font.bold: true
                            color: !overview.showGroups ? ThemeColorService.onAccent : view.titleColor
                        }
                        KeyStop { name: view.t("tabs_all_tabs"); onActivated: overview.showGroups = false }
                        TapHandler { onTapped: overview.showGroups = false }
                    }
                    Item {
                        objectName: "pillGroupsSegment"
                        width: dualPill.width / 2
                        height: dualPill.height
                        GlyphIcon {
                            anchors.centerIn: parent
                            glyph: PlatformGlyphs.stock("grid_view")
                            size: 18
                            color: overview.showGroups ? ThemeColorService.onAccent : view.titleColor
                        }
                        KeyStop { name: view.t("tabs_groups"); onActivated: overview.showGroups = true }
                        TapHandler { onTapped: overview.showGroups = true }
                    }
                }
            }

            // Trailing control.
            Button {
                objectName: "selectAllButton"
                visible: overview.selection.selectionMode && overview.openGroupId === ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: overview.selection.allTabsSelected ? view.t("tabs_deselect_all") : view.t("tabs_select_all")
                font.pixelSize: 13
                font.bold: true
                Material.foreground: view.withBackground ? ThemeColorService.onAccent : view.accent
                onClicked: overview.selection.toggleSelectAll()
            }
            RoundButton {
                objectName: "headerMoreButton"
                visible: overview.openGroupId === "" && !overview.selection.selectionMode
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("more_horiz"); size: 24; color: view.mutedColor }
                onClicked: headerMenu.popup()
            }
            RoundButton {
                objectName: "groupMenuButton"
                visible: overview.openGroupId !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("more_horiz"); size: 24; color: view.mutedColor }
                onClicked: openGroupMenu.popup()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: view.outlineColor
        }
    }

    // ---- search and privacy filter (all tabs)
    Column {
        id: searchArea
        visible: view.allTabsPage
        y: header.height + 8
        x: (view.width - width) / 2
        width: Math.min(view.width - 36, 980)
        spacing: 8
        height: view.allTabsPage ? implicitHeight : 0

        IconTextField {
            id: searchField
            objectName: "tabsSearchField"
            width: parent.width
            height: 44
            startPadding: 38
            placeholderText: view.t("tabs_search_placeholder")
            color: view.titleColor
            placeholderTextColor: view.mutedColor
            text: overview.query
            onTextEdited: overview.query = searchField.text
            background: Rectangle {
                radius: 14
                color: view.withBackground ? view.theme.veil : view.surfaceColor
                border.width: 1
                border.color: view.outlineColor
            }
            GlyphIcon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                glyph: PlatformGlyphs.stock("search")
                size: 18
                color: view.mutedColor
            }
            RoundButton {
                objectName: "tabsSearchClear"
                visible: overview.query !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 16; color: view.mutedColor }
                onClicked: overview.query = ""
            }
        }
        Row {
            objectName: "privacyFilterBar"
            width: parent.width
            height: 40
            Repeater {
                model: [
                    {value: ChromeTabsViewState.All, label: view.t("tabs_all_tabs"), count: overview.tabCount, color: view.accent, glyph: "tab"},
                    {value: ChromeTabsViewState.Regular, label: view.t("tabs_regular"), count: overview.regularCount, color: view.accent, glyph: "public"},
                    {value: ChromeTabsViewState.Private, label: view.t("tabs_private"), count: overview.privateCount, color: view.theme.privateMark, glyph: "visibility_off"}
                ]
                delegate: Rectangle {
                    id: segment
                    required property var modelData
                    readonly property bool chosen: overview.privacyFilter === segment.modelData.value
                    // The segment's colour as its text on its own tinted face.
                    readonly property color ink: ThemeColorService.readableOn(segment.modelData.color,
                                                                              Qt.tint(view.pageColor, view.tint(segment.modelData.color, 0.16)))
                    objectName: "filterSegment" + segment.modelData.value
                    width: parent.width / 3
                    height: 40
                    radius: 12
                    color: segment.chosen ? view.tint(segment.modelData.color, 0.16) : "transparent"
                    border.width: segment.chosen ? 1.2 : 0
                    border.color: segment.modelData.color
                    Accessible.role: Accessible.Button
                    Accessible.name: segment.modelData.label + ", " + segment.modelData.count
                    Accessible.selected: segment.chosen
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        GlyphIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: PlatformGlyphs.stock(segment.modelData.glyph)
                            size: 16
                            color: segment.chosen ? segment.ink : view.mutedColor
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.modelData.label + "  " + segment.modelData.count
                            font.pixelSize: 13
                            font.bold: segment.chosen
                            color: segment.chosen ? segment.ink : view.titleColor
                        }
                    }
                    KeyStop { name: segment.Accessible.name; onActivated: overview.privacyFilter = segment.modelData.value }
                    TapHandler { onTapped: overview.privacyFilter = segment.modelData.value }
                }
            }
        }
    }

    // ---- content
    Item {
        id: content
        objectName: "tabsContent"
        anchors.top: searchArea.visible ? searchArea.bottom : header.bottom
        anchors.topMargin: searchArea.visible ? 6 : 0
        anchors.bottom: parent.bottom
        x: (view.width - width) / 2
        width: view.contentWidth

        // A horizontal fling over the content switches pages.
        DragHandler {
            id: swipeHandler
            target: null
            yAxis.enabled: false
            onActiveChanged: if (!swipeHandler.active) overview.swipe(swipeHandler.centroid.velocity.x)
        }

        GridView {
            id: tabGrid
            objectName: "tabsGrid"
            visible: !overview.showGroups || overview.openGroupId !== ""
            anchors.fill: parent
            leftMargin: 18
            rightMargin: 18
            topMargin: 10
            bottomMargin: 100
            boundsBehavior: Flickable.DragAndOvershootBounds
            interactive: overview.drag.draggingIndex < 0
            readonly property int columns: overview.gridColumns
            cellWidth: (width - 36) / columns
            cellHeight: (cellWidth - 12) / 0.86 + 12
            model: overview.openGroupId !== "" ? overview.openGroupItems : overview.items
            delegate: Item {
                id: slot
                required property var modelData
                required property int index
                width: tabGrid.cellWidth
                height: tabGrid.cellHeight
                // A cell is a tab card or a group card.
                Item {
                    id: holder
                    anchors.fill: parent
                    anchors.margins: 6
                    visible: slot.modelData.kind !== "group"
                    enabled: holder.visible
                    readonly property var cell: holder.visible ? slot.modelData : ({})
                    readonly property int position: holder.cell.index === undefined ? -1 : holder.cell.index
                    readonly property bool dragged: overview.drag.draggingIndex === holder.position

                    ChromeTabCard {
                        id: cardItem
                        anchors.fill: parent
                        cell: holder.cell
                        dark: view.dark
                        glass: view.withBackground
                        selectionMode: overview.selection.selectionMode
                        accent: view.accent
                        titleColor: view.titleColor
                        mutedColor: view.mutedColor
                        outlineColor: view.outlineColor
                        surfaceColor: view.surfaceColor
                        opacity: holder.dragged ? 0.3 : 1
                        enabled: !holder.dragged
                        scale: tabDrop.containsDrag ? 1.04 : 1
                        Behavior on scale { NumberAnimation { duration: 140 } }
                        onTapped: overview.tapTab(holder.position)
                        onCloseClicked: overview.closeTabWithUndo(holder.position)
                        onMoreClicked: tabMenu.show(holder.position)
                    }
                    // Cards move by dragging at once; the card stays, a floating copy follows the pointer.
                    DragHandler {
                        id: dragger
                        target: null
                        enabled: holder.cell.draggable === true
                        dragThreshold: 4
                        grabPermissions: PointerHandler.CanTakeOverFromAnything
                        onActiveChanged: {
                            if (dragger.active) {
                                const at = holder.mapToItem(view, dragger.centroid.pressPosition.x, dragger.centroid.pressPosition.y)
                                feedback.begin(holder.cell, dragger.centroid.pressPosition, at)
                                overview.drag.startDrag(holder.position)
                            } else {
                                feedback.finish()
                                overview.drag.endDrag()
                            }
                        }
                        onCentroidChanged: {
                            if (dragger.active) {
                                const at = holder.mapToItem(view, dragger.centroid.position.x, dragger.centroid.position.y)
                                feedback.moveTo(at)
                            }
                        }
                    }
                    DropArea {
                        id: tabDrop
                        anchors.fill: parent
                        keys: ["corvane/tab"]
                        onEntered: function(drag) { drag.accepted = feedback.draggedIndex !== holder.position }
                        onDropped: function(drop) { overview.handleTabDropOnTab(feedback.draggedIndex, holder.position) }
                    }
                    // The drop hint: a new group (no group yet) or joining the target's group.
                    Rectangle {
                        objectName: "dropHighlight"
                        anchors.fill: parent
                        visible: tabDrop.containsDrag
                        readonly property string targetGroup: tabDrop.containsDrag ? overview.groupIdForTab(holder.position) : ""
                        readonly property color hint: targetGroup === "" ? view.accent : overview.groupColorForTab(holder.position)
                        radius: 18
                        color: view.tint(hint, 0.14)
                        border.width: 2
                        border.color: hint
                        Rectangle {
                            anchors.centerIn: parent
                            width: 44
                            height: 44
                            radius: 22
                            color: parent.hint
                            GlyphIcon {
                                anchors.centerIn: parent
                                glyph: PlatformGlyphs.stock(parent.parent.targetGroup === "" ? "create_new_folder" : "add")
                                size: 22
                                color: ThemeColorService.textOn(parent.parent.hint)
                            }
                        }
                    }
                }

                Item {
                    id: groupHolder
                    anchors.fill: parent
                    anchors.margins: 6
                    visible: slot.modelData.kind === "group"
                    enabled: groupHolder.visible
                    readonly property var cell: groupHolder.visible ? slot.modelData : ({})
                    GroupWindowCard {
                        anchors.fill: parent
                        cell: groupHolder.cell
                        dark: view.dark
                        glass: view.withBackground
                        accent: view.accent
                        titleColor: view.titleColor
                        mutedColor: view.mutedColor
                        scale: groupDrop.containsDrag ? 1.04 : 1
                        Behavior on scale { NumberAnimation { duration: 140 } }
                        onTapped: overview.openGroup(groupHolder.cell.id)
                        onLongPressed: groupMenu.show(groupHolder.cell.id)
                        onMoreClicked: groupMenu.show(groupHolder.cell.id)
                        onTabSelected: function(index) { overview.tapTab(index) }
                    }
                    DropArea {
                        id: groupDrop
                        anchors.fill: parent
                        keys: ["corvane/tab"]
                        onEntered: function(drag) { drag.accepted = overview.groupAccepts(groupHolder.cell.id, feedback.draggedIndex) }
                        onDropped: function(drop) { overview.dropOnGroup(feedback.draggedIndex, groupHolder.cell.id) }
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: groupDrop.containsDrag
                        radius: 18
                        color: view.tint(groupHolder.cell.color || view.accent, 0.14)
                        border.width: 2
                        border.color: groupHolder.cell.color || view.accent
                    }
                }
            }
        }

        GridView {
            id: groupsList
            objectName: "groupsList"
            visible: overview.showGroups && overview.openGroupId === ""
            anchors.fill: parent
            leftMargin: 18
            rightMargin: 18
            topMargin: 10
            bottomMargin: 100
            readonly property int columns: overview.groupColumns
            cellWidth: (width - 36) / columns
            cellHeight: (cellWidth - 12) / 3.6 + 10
            model: overview.groupItems
            delegate: Item {
                id: tileSlot
                required property var modelData
                width: groupsList.cellWidth
                height: groupsList.cellHeight
                GroupListTile {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    anchors.bottomMargin: 10
                    cell: tileSlot.modelData
                    dark: view.dark
                    glass: view.withBackground
                    accent: view.accent
                    titleColor: view.titleColor
                    mutedColor: view.mutedColor
                    onTapped: overview.openGroup(tileSlot.modelData.id)
                    onMoreClicked: groupMenu.show(tileSlot.modelData.id)
                }
            }
        }

        // Empty states.
        Column {
            objectName: "tabsEmptyState"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            spacing: 8
            visible: (tabGrid.visible && tabGrid.count === 0) || (groupsList.visible && groupsList.count === 0)
            readonly property string title: overview.openGroupId !== "" ? view.t("tabs_group_empty")
                                          : overview.showGroups ? view.t("tabs_groups_empty_title") : overview.emptyTitle
            readonly property string description: overview.openGroupId !== "" ? ""
                                          : overview.showGroups ? view.t("tabs_groups_empty_desc") : overview.emptyDescription
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                radius: 18
                color: view.tint(view.accent, 0.14)
                GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.tabs; size: 30; color: ThemeColorService.readableOn(view.accent, view.pageColor) }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "overviewEmptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: parent.title
                font.pixelSize: 17
                font.bold: true
                color: view.titleColor
            }
            Text {
                textFormat: Text.PlainText
                objectName: "overviewEmptyDescription"
                width: parent.width
                visible: text !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: parent.description
                font.pixelSize: 13
                color: view.mutedColor
            }
        }
    }

    // ---- the floating card of a drag
    Rectangle {
        id: feedback
        objectName: "dragFeedback"
        property var cell: ({})
        property int draggedIndex: -1
        property point grab: Qt.point(0, 0)
        visible: overview.drag.draggingIndex >= 0
        width: 178
        height: 52
        radius: 16
        rotation: -0.02 * 180 / Math.PI
        color: view.theme.card
        border.width: 1.6
        border.color: view.accent
        z: 20
        Drag.keys: ["corvane/tab"]
        Drag.hotSpot.x: Math.min(feedback.grab.x, feedback.width)
        Drag.hotSpot.y: Math.min(feedback.grab.y, feedback.height)

        function begin(cell, grab, at) {
            feedback.cell = cell
            feedback.draggedIndex = cell.index
            feedback.grab = Qt.point(Math.min(grab.x, feedback.width), Math.min(grab.y, feedback.height))
            feedback.moveTo(at)
            feedback.Drag.active = true
        }
        function moveTo(at) {
            feedback.x = at.x - feedback.grab.x
            feedback.y = at.y - feedback.grab.y
        }
        function finish() {
            if (feedback.Drag.active)
                feedback.Drag.drop()
            feedback.Drag.active = false
            feedback.draggedIndex = -1
        }

        Row {
            anchors.fill: parent
            anchors.margins: 9
            spacing: 8
            Rectangle {
                width: 34
                height: 34
                radius: 10
                color: view.theme.overlay
                TabFavIcon { anchors.centerIn: parent; url: feedback.cell.url || ""; size: 20 }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: 110
                Text {
                    width: parent.width
                    text: feedback.cell.title || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    font.bold: true
                    color: view.titleColor
                }
                Text {
                    width: parent.width
                    visible: (feedback.cell.domain || "") !== ""
                    text: feedback.cell.domain || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 10
                    color: view.theme.textSecondary
                }
            }
        }
    }

    // ---- the remove-from-group zone, while a grouped tab is dragged
    Rectangle {
        id: removeZone
        objectName: "removeFromGroupZone"
        visible: overview.drag.draggingIndex >= 0 && overview.drag.draggingFromGroup
        readonly property bool hovered: zoneDrop.containsDrag
        readonly property color tone: removeZone.hovered ? ThemeColorService.textOn(ThemeColorService.destructive)
                                                         : ThemeColorService.readableOn(ThemeColorService.destructive, view.theme.elevated)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 92
        width: zoneRow.implicitWidth + (removeZone.hovered ? 48 : 40)
        height: zoneRow.implicitHeight + (removeZone.hovered ? 30 : 26)
        radius: 30
        z: 15
        color: removeZone.hovered ? ThemeColorService.destructive : view.theme.elevated
        border.width: 1.5
        border.color: ThemeColorService.destructive
        Behavior on width { NumberAnimation { duration: 160 } }
        Behavior on color { ColorAnimation { duration: 160 } }
        Row {
            id: zoneRow
            anchors.centerIn: parent
            spacing: 8
            GlyphIcon { glyph: PlatformGlyphs.stock("link_off"); size: 20; color: removeZone.tone }
            Text {
                text: view.t("tabs_remove_from_group")
                font.pixelSize: 14
                font.bold: true
                color: removeZone.tone
            }
        }
        DropArea {
            id: zoneDrop
            anchors.fill: parent
            keys: ["corvane/tab"]
            onEntered: function(drag) { drag.accepted = overview.groupIdForTab(feedback.draggedIndex) !== "" }
            onDropped: function(drop) { overview.removeTabFromGroups(feedback.draggedIndex) }
        }
    }

    // ---- bottom: the new-tab button, or the selection bar
    AbstractButton {
        id: newTabButton
        objectName: "overviewNewTabButton"
        visible: !overview.selection.selectionMode || overview.openGroupId !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: 58
        height: 58
        Accessible.name: view.newTabLabel()
        readonly property color base: overview.privacyFilter === ChromeTabsViewState.Private ? view.theme.privateMark : ThemeColorService.accentFill
        background: Rectangle {
            radius: 29
            gradient: Gradient {
                GradientStop { position: 0; color: newTabButton.base }
                GradientStop { position: 1; color: Qt.darker(newTabButton.base, 1.32) }
            }
        }
        contentItem: GlyphIcon {
            glyph: overview.privacyFilter === ChromeTabsViewState.Private ? PlatformGlyphs.visibilityOff : PlatformGlyphs.stock("add")
            size: 28
            color: ThemeColorService.textOn(newTabButton.base)
        }
        onClicked: overview.newTab()
    }

    Rectangle {
        id: selectionBar
        objectName: "selectionActionBar"
        visible: overview.selection.selectionMode && overview.openGroupId === ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        width: Math.max(280, Math.min(560, view.width - 24))
        height: 66
        radius: 20
        color: view.theme.elevated
        border.width: 1
        border.color: view.theme.outline
        readonly property bool anySelected: overview.selection.selectedCount > 0
        Row {
            anchors.fill: parent
            Repeater {
                model: [
                    {name: "share", glyph: "ios_share", label: view.t("tabs_share_tabs"), bulk: true},
                    {name: "bookmark", glyph: "bookmark_add", label: view.t("tabs_bookmark_tabs"), bulk: true},
                    {name: "pin", glyph: "push_pin", label: overview.selection.selectedTabsArePinned ? view.t("tabs_unpin_tabs") : view.t("tabs_pin_tabs"), bulk: true},
                    {name: "group", glyph: overview.selection.selectedTabsCanUngroup ? "grid_off" : "create_new_folder",
                     label: overview.selection.selectedTabsCanUngroup ? view.t("tabs_ungroup") : view.t("tabs_group_tabs"), bulk: true},
                    {name: "close", glyph: "close", label: view.t("tabs_close_selected"), bulk: false}
                ]
                delegate: Item {
                    id: action
                    required property var modelData
                    objectName: "bulk_" + action.modelData.name
                    readonly property bool on: action.modelData.bulk ? overview.selection.bulkActionsEnabled : selectionBar.anySelected
                    width: selectionBar.width / 5
                    height: selectionBar.height
                    enabled: action.on
                    readonly property color tone: !action.on ? view.theme.textHint
                                                : action.modelData.name === "close" ? ThemeColorService.readableOn(ThemeColorService.destructive, view.theme.elevated)
                                                : view.theme.text
                    Column {
                        anchors.centerIn: parent
                        width: parent.width - 6
                        spacing: 3
                        GlyphIcon { anchors.horizontalCenter: parent.horizontalCenter; glyph: PlatformGlyphs.stock(action.modelData.glyph); size: 20; color: action.tone }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: action.modelData.label
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: action.tone
                        }
                    }
                    TapHandler {
                        onTapped: {
                            switch (action.modelData.name) {
                            case "share": overview.shareSelectedTabs(); break
                            case "bookmark": overview.bookmarkSelectedTabs(); break
                            case "pin": overview.togglePinSelectedTabs(); break
                            case "group":
                                if (overview.selection.selectedTabsCanUngroup)
                                    overview.ungroupSelectedTabs()
                                else
                                    createDialog.showFor(overview.createDialogMembers(overview.selection.selectedPositions()))
                                break
                            case "close": overview.closeSelectedTabs(); break
                            }
                        }
                    }
                }
            }
        }
    }
    // ---- the undo toast
    Rectangle {
        id: toast
        objectName: "undoToast"
        readonly property bool shown: overview.undo.undoMessage !== "" && overview.drag.draggingIndex < 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - 16 - 58 - 12 - height + (toast.shown ? 0 : height * 1.4)
        width: Math.min(460, view.width - 32)
        height: 46
        radius: 14
        z: 25
        color: view.theme.snackbar
        opacity: toast.shown ? 1 : 0
        enabled: toast.shown
        Behavior on opacity { NumberAnimation { duration: 220 } }
        Behavior on y { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: undoWord.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: overview.undo.undoMessage
            elide: Text.ElideRight
            color: ThemeColorService.textOn(view.theme.snackbar)
            font.pixelSize: 14
        }
        Text {
            id: undoWord
            objectName: "undoButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: view.t("tabs_undo")
            font.pixelSize: 14
            font.bold: true
            color: ThemeColorService.readableOn(view.accent, view.theme.snackbar)
            TapHandler { onTapped: overview.undo.runUndo() }
        }
    }

    // ---- menus and dialogs
    readonly property color menuColor: view.theme.card
    readonly property color menuText: view.theme.text
    // The accent as text or a symbol on the menus and on the page.
    readonly property color accentInk: ThemeColorService.readableOn(view.accent, view.menuColor)
    readonly property color dangerText: ThemeColorService.readableOn(ThemeColorService.destructive, view.menuColor)

    component MenuRow: ItemDelegate {
        id: row
        property var glyph
        property color tone: view.titleColor
        property string label: ""
        width: ListView.view ? ListView.view.width : 300
        height: 48
        contentItem: Row {
            spacing: 14
            GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: row.glyph; size: 20; color: row.tone }
            Text { anchors.verticalCenter: parent.verticalCenter; text: row.label; font.pixelSize: 15; color: row.tone; textFormat: Text.PlainText }
        }
    }

    FittedMenu {
        id: headerMenu
        objectName: "tabsHeaderMenu"
        background: Rectangle { implicitWidth: 240; radius: 14; color: view.theme.elevated }
        MenuRow { objectName: "menu_new_tab"; glyph: PlatformGlyphs.stock("add_circle_outline"); label: view.t("tabs_new_tab"); tone: view.titleColor; onClicked: { headerMenu.close(); overview.menuNewTab(false) } }
        MenuRow { objectName: "menu_incognito"; glyph: PlatformGlyphs.visibilityOff; label: Catalog.text("desktop_menu", "new_incognito_tab"); tone: view.titleColor; onClicked: { headerMenu.close(); overview.menuNewTab(true) } }
        MenuRow {
            objectName: "menu_new_group"
            glyph: PlatformGlyphs.stock("grid_view")
            label: view.t("tabs_new_group")
            tone: view.titleColor
            onClicked: {
                headerMenu.close()
                const seed = overview.defaultGroupSeedIndex()
                if (seed >= 0)
                    createDialog.showFor(overview.createDialogMembers([seed]))
            }
        }
        MenuRow { objectName: "menu_select_tabs"; visible: overview.tabCount > 0; height: visible ? 48 : 0; glyph: PlatformGlyphs.stock("checklist"); label: view.t("tabs_select_tabs"); tone: view.titleColor; onClicked: { headerMenu.close(); overview.enterSelectionMode() } }
        MenuSeparator {}
        MenuRow { objectName: "menu_close_all"; glyph: PlatformGlyphs.close; label: view.t("tabs_close_all_tabs"); tone: view.dangerText; onClicked: { headerMenu.close(); overview.closeAll() } }
        MenuSeparator {}
        MenuRow { objectName: "menu_settings"; glyph: PlatformGlyphs.stock("settings"); label: view.t("tabs_settings"); tone: view.titleColor; onClicked: { headerMenu.close(); overview.openSettings() } }
    }

    FittedMenu {
        id: openGroupMenu
        background: Rectangle { implicitWidth: 220; radius: 14; color: view.theme.elevated }
        MenuRow { glyph: PlatformGlyphs.stock("edit"); label: view.t("tabs_rename"); tone: view.titleColor; onClicked: { openGroupMenu.close(); renameDialog.showFor(overview.openGroupId, overview.openGroupName) } }
        MenuRow { glyph: PlatformGlyphs.stock("grid_off"); label: view.t("tabs_ungroup"); tone: view.titleColor; onClicked: { openGroupMenu.close(); overview.ungroup(overview.openGroupId) } }
    }

    component SheetBase: ResponsiveBottomSheet {}

    // The tab's menu: pin (or the private notice), new group or remove from group, close.
    SheetBase {
        id: tabMenu
        backgroundColor: view.menuColor
        constraintMaxHeight: view.height * 0.9
        objectName: "tabContextMenu"
        property int position: -1
        property var cell: ({})
        property string groupId: ""
        function show(position) {
            const cells = overview.openGroupId !== "" ? overview.openGroupItems : overview.items
            for (let i = 0; i < cells.length; ++i) {
                if (cells[i].kind === "tab" && cells[i].index === position)
                    tabMenu.cell = cells[i]
            }
            tabMenu.position = position
            tabMenu.groupId = overview.groupIdForTab(position)
            tabMenu.open()
        }
        Column {
            width: parent.width
            topPadding: 8
            bottomPadding: 16
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 4; radius: 2; color: view.theme.handle }
            ListView {
                width: parent.width
                height: contentHeight
                interactive: false
                model: 1
                delegate: Column {
                    width: ListView.view.width
                    MenuRow {
                        objectName: "tabMenuPin"
                        visible: tabMenu.cell.isIncognito !== true
                        height: visible ? 48 : 0
                        glyph: PlatformGlyphs.stock("push_pin")
                        tone: ThemeColorService.readableOn(view.theme.warning, view.menuColor)
                        label: view.t(tabMenu.cell.isPinned === true ? "tabs_unpin_tab" : "tabs_pin_tab")
                        onClicked: { tabMenu.close(); overview.togglePin(tabMenu.position) }
                    }
                    Item {
                        objectName: "tabMenuPrivateNotice"
                        visible: tabMenu.cell.isIncognito === true
                        width: parent.width
                        height: visible ? 64 : 0
                        Row {
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 14
                            GlyphIcon { anchors.verticalCenter: parent.verticalCenter; glyph: PlatformGlyphs.stock("shield"); size: 20; color: ThemeColorService.readableOn(view.theme.privateMark, view.menuColor) }
                            Column {
                                Text { text: view.t("tabs_private_preview"); font.bold: true; font.pixelSize: 15; color: view.menuText }
                                Text { text: view.t("tabs_private_actions_limited"); font.pixelSize: 13; color: view.menuText; opacity: 0.62 }
                            }
                        }
                    }
                    MenuRow {
                        objectName: "tabMenuNewGroup"
                        visible: tabMenu.cell.isIncognito !== true && tabMenu.groupId === ""
                        height: visible ? 48 : 0
                        glyph: PlatformGlyphs.stock("folder_copy")
                        tone: view.accentInk
                        label: view.t("tabs_new_group")
                        onClicked: { tabMenu.close(); addToGroupSheet.show(tabMenu.position) }
                    }
                    MenuRow {
                        objectName: "tabMenuRemoveFromGroup"
                        visible: tabMenu.cell.isIncognito !== true && tabMenu.groupId !== ""
                        height: visible ? 48 : 0
                        glyph: PlatformGlyphs.stock("link_off")
                        tone: view.dangerText
                        label: view.t("tabs_remove_from_group")
                        onClicked: { tabMenu.close(); overview.removeTabFromGroups(tabMenu.position) }
                    }
                    MenuRow {
                        objectName: "tabMenuClose"
                        glyph: PlatformGlyphs.close
                        tone: view.dangerText
                        label: Catalog.text("desktop_menu", "close_tab")
                        onClicked: { tabMenu.close(); overview.closeTabWithUndo(tabMenu.position) }
                    }
                }
            }
        }
    }

    // A tab without a group: a new group, or one of the groups.
    SheetBase {
        id: addToGroupSheet
        backgroundColor: view.menuColor
        constraintMaxHeight: view.height * 0.9
        objectName: "addToGroupSheet"
        property int position: -1
        property var choices: []
        function show(position) {
            addToGroupSheet.position = position
            addToGroupSheet.choices = overview.groupChoices()
            addToGroupSheet.open()
        }
        Column {
            width: parent.width
            topPadding: 8
            bottomPadding: 16
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 4; radius: 2; color: view.theme.handle }
            Text { x: 16; height: 40; verticalAlignment: Text.AlignVCenter; text: view.t("tabs_new_group"); font.pixelSize: 16; font.weight: Font.DemiBold; color: view.menuText }
            ItemDelegate {
                objectName: "addToNewGroup"
                width: parent.width
                contentItem: Row {
                    spacing: 12
                    Rectangle { width: 32; height: 32; radius: 16; color: view.tint(view.accent, 0.15)
                        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("add"); size: 18; color: view.accentInk } }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: view.t("tabs_new_group"); font.pixelSize: 15; color: view.menuText }
                }
                onClicked: {
                    addToGroupSheet.close()
                    createDialog.showFor(overview.createDialogMembers([addToGroupSheet.position]))
                }
            }
            Repeater {
                model: addToGroupSheet.choices
                delegate: ItemDelegate {
                    id: choice
                    required property var modelData
                    width: addToGroupSheet.width
                    contentItem: Row {
                        spacing: 12
                        Rectangle { width: 32; height: 32; radius: 16; color: view.tint(choice.modelData.color, 0.15)
                            GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("folder_copy"); size: 18; color: choice.modelData.color } }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: choice.modelData.name; textFormat: Text.PlainText; font.pixelSize: 15; color: view.menuText }
                    }
                    onClicked: {
                        addToGroupSheet.close()
                        overview.addToGroup(addToGroupSheet.position, choice.modelData.id)
                    }
                }
            }
        }
    }

    // A group's menu: rename, ungroup.
    SheetBase {
        id: groupMenu
        backgroundColor: view.menuColor
        constraintMaxHeight: view.height * 0.9
        objectName: "groupContextMenu"
        property string groupId: ""
        property string groupName: ""
        function show(id) {
            const choices = overview.groupChoices()
            for (let i = 0; i < choices.length; ++i) {
                if (choices[i].id === id)
                    groupMenu.groupName = choices[i].name
            }
            groupMenu.groupId = id
            groupMenu.open()
        }
        Column {
            width: parent.width
            topPadding: 8
            bottomPadding: 16
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 4; radius: 2; color: view.theme.handle }
            ListView {
                width: parent.width
                height: contentHeight
                interactive: false
                model: 1
                delegate: Column {
                    width: ListView.view.width
                    MenuRow { objectName: "groupMenuRename"; glyph: PlatformGlyphs.stock("edit"); tone: view.accentInk; label: view.t("tabs_rename_group")
                        onClicked: { groupMenu.close(); renameDialog.showFor(groupMenu.groupId, groupMenu.groupName) } }
                    MenuRow { objectName: "groupMenuUngroup"; glyph: PlatformGlyphs.stock("grid_off"); tone: ThemeColorService.readableOn(view.theme.warning, view.menuColor); label: view.t("tabs_ungroup")
                        onClicked: { groupMenu.close(); overview.ungroup(groupMenu.groupId) } }
                }
            }
        }
    }

    Dialog {
        id: createDialog
        objectName: "createGroupDialog"
        property var members: []
        property color chosen: view.accent
        readonly property var colors: [view.accent].concat(overview.newGroupColours)
        function showFor(members) {
            if (members.length === 0)
                return
            createDialog.members = members
            createDialog.chosen = view.accent
            nameField.text = ""
            createDialog.open()
            nameField.forceActiveFocus()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(360, view.width - 32)
        title: view.t("tabs_group_name_placeholder")
        background: Rectangle { radius: 16; color: view.theme.card }
        Column {
            width: parent.width
            spacing: 14
            TextField {
                id: nameField
                objectName: "groupNameField"
                width: parent.width
                placeholderText: view.t("tabs_group_name_example")
                placeholderTextColor: view.theme.textHint
                color: view.menuText
                background: Rectangle {
                    y: parent.height - height
                    width: parent.width
                    height: nameField.activeFocus ? 2 : 1
                    color: createDialog.chosen
                }
            }
            Row {
                spacing: 8
                Repeater {
                    model: createDialog.colors
                    delegate: Rectangle {
                        id: swatch
                        required property var modelData
                        width: 28
                        height: 28
                        radius: 14
                        color: swatch.modelData
                        border.width: Qt.colorEqual(createDialog.chosen, swatch.modelData) ? 2.5 : 0
                        border.color: view.theme.text
                        TapHandler { onTapped: createDialog.chosen = swatch.modelData }
                    }
                }
            }
        }
        footer: DialogButtonBox {
            DialogButton { objectName: "createGroupCancel"; text: view.t("tabs_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            AccentButton { objectName: "createGroupConfirm"; text: view.t("tabs_create"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                fill: createDialog.chosen }
        }
        onAccepted: overview.createGroup(createDialog.members, nameField.text, createDialog.chosen)
    }

    Dialog {
        id: renameDialog
        objectName: "renameGroupDialog"
        property string groupId: ""
        function showFor(id, name) {
            renameDialog.groupId = id
            renameField.text = name
            renameDialog.open()
            renameField.forceActiveFocus()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        width: Math.min(360, view.width - 32)
        title: view.t("tabs_rename_group")
        background: Rectangle { radius: 16; color: view.theme.card }
        TextField {
            id: renameField
            objectName: "groupRenameField"
            width: parent.width
            placeholderText: view.t("tabs_group_name_placeholder")
            placeholderTextColor: view.theme.textHint
            color: view.menuText
        }
        footer: DialogButtonBox {
            DialogButton { text: view.t("tabs_cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            AccentButton { objectName: "renameConfirm"; text: view.t("tabs_save"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: overview.renameGroup(renameDialog.groupId, renameField.text)
    }

    Component.onDestruction: overview.undo.dismissUndo()
}
