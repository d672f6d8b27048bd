pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Platform
import Corvane.Ui

// The extensions page: what is installed (counted, searched, filtered, one card each), the add
// sheet, and the developer mode. closed(result) hands back an address, a popup request or an
// options page for the browser page to open, or nothing.
Page {
    id: root
    objectName: "extensionsPage"
    property bool dark: Holders.theme ? Holders.theme.dark : false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property color textColour: root.theme.text
    readonly property color subtle: root.theme.textSecondary
    readonly property alias pageState: extState
    signal closed(string result)
    // Pushed as a page of its own (from the settings hub) it closes itself with its result.
    property bool closesItself: false
    onClosed: function(result) {
        if (root.closesItself)
            AppNavigator.closeWithResult(root, result)
    }

    // The library opens over everything. A tool page of the browser page closes under it; a page of
    // its own stays, to come back to (closing it here would take the library off the stack again).
    function openLibrary() {
        extState.openExtensionLibrary()
        if (!root.closesItself)
            root.closed("")
    }
    function finish(result) {
        if (result !== "")
            root.closed(result)
    }

    background: Rectangle { color: root.theme.scaffold }

    ExtensionsPageState {
        id: extState
        onMessageRequested: function(text) { MessageBars.show(text, 3000) }
        onInstallErrorRequested: function(text) { errorDialog.show(text) }
        onReviewRequested: function(id, name, lines) {
            const dialog = reviewDialog.createObject(root, {reviewId: id, name: name, lines: lines})
            dialog.open()
        }
    }
    Component.onCompleted: extState.reload()

    header: ToolBar {
        background: Rectangle { color: "transparent" }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "extensionsBack"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: root.textColour }
                onClicked: root.closed("")
            }
            Label {
                Layout.fillWidth: true
                text: Catalog.text("bookmark", "ext_title")
                font.pixelSize: 20
                font.bold: true
                color: root.textColour
            }
            ToolButton {
                objectName: "extensionsLibrary"
                contentItem: GlyphIcon { glyph: PlatformGlyphs.globe; size: 22; color: root.textColour }
                ToolTip.visible: hovered
                ToolTip.text: Catalog.text("browser_extra", "ext_library_title")
                onClicked: root.openLibrary()
            }
            AccentButton {
                objectName: "extensionsAdd"
                // Room before the panel's edge, on whichever side the header ends.
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                text: "+ " + Catalog.text("browser_extra", "ext_add_short")
                onClicked: addSheet.open()
            }
        }
    }

    Flickable {
        id: list
        objectName: "extensionsList"
        anchors.fill: parent
        // Scrolled, the rows stay below the page's header.
        clip: true
        // Always a little taller than the view, so a short page can be pulled down too.
        contentHeight: Math.max(column.implicitHeight + 32, list.height + 1)
        boundsBehavior: Flickable.DragOverBounds
        // Pulled down past the top: the extensions are refreshed.
        onDragEnded: if (list.contentY < -64) extState.pullToRefresh()
        BusyIndicator {
            objectName: "extensionsRefreshIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            y: list.contentY + 8
            width: 32
            height: 32
            z: 2
            visible: extState.refreshing || list.contentY < -24
            running: visible
            Material.accent: ThemeColorService.accent
        }
        ColumnLayout {
            id: column
            x: 16
            width: root.width - 32
            spacing: 12

            Rectangle {
                objectName: "extensionsDiscover"
                Layout.fillWidth: true
                implicitHeight: 72
                radius: 16
                color: root.theme.card
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 12
                    GlyphIcon { glyph: PlatformGlyphs.globe; size: 26; color: ThemeColorService.accent }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: Catalog.text("browser_extra", "ext_discover_title"); font.bold: true; color: root.textColour }
                        Label {
                            Layout.fillWidth: true
                            text: Catalog.text("browser_extra", "ext_discover_subtitle")
                            font.pixelSize: 12
                            color: root.subtle
                            elide: Text.ElideRight
                        }
                    }
                    GlyphIcon { glyph: PlatformGlyphs.forward; size: 22; color: ThemeColorService.accent }
                }
                MouseArea { anchors.fill: parent; onClicked: root.openLibrary() }
                KeyStop { name: Catalog.text("browser_extra", "ext_discover_title"); onActivated: root.openLibrary() }
            }

            RowLayout {
                objectName: "extensionsOverview"
                visible: extState.totalCount > 0
                Layout.fillWidth: true
                Repeater {
                    model: [
                        {icon: "check_circle", colour: ThemeColorService.success, count: extState.enabledCount, label: Catalog.text("browser_extra", "ext_stat_enabled")},
                        {icon: "extension", colour: root.theme.webStoreMark, count: extState.addonCount, label: Catalog.text("browser_extra", "ext_browser_addons")},
                        {icon: "code", colour: root.theme.scriptMark, count: extState.scriptCount, label: Catalog.text("browser_extra", "ext_stat_scripts")}
                    ]
                    delegate: ColumnLayout {
                        id: stat
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 2
                        RowLayout {
                            Layout.alignment: Qt.AlignHCenter
                            GlyphIcon { glyph: PlatformGlyphs.stock(stat.modelData.icon); size: 18; color: ThemeColorService.readableOn(stat.modelData.colour, root.theme.card) }
                            Label { textFormat: Text.PlainText; objectName: "statCount"; text: stat.modelData.count; font.pixelSize: 20; font.bold: true; color: root.textColour }
                        }
                        Label { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: stat.modelData.label; font.pixelSize: 12; color: root.subtle; elide: Text.ElideRight }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Label { Layout.fillWidth: true; text: Catalog.text("browser_extra", "ext_hero_header"); font.bold: true; font.pixelSize: 16; color: root.textColour }
                Label { objectName: "extensionsTotal"; text: String(extState.totalCount); color: root.subtle }
            }

            TextField {
                id: search
                objectName: "extensionsSearch"
                visible: extState.totalCount > 0
                Layout.fillWidth: true
                placeholderText: Catalog.text("browser_extra", "ext_search_hint")
                placeholderTextColor: root.subtle
                onTextChanged: extState.query = search.text
                rightPadding: clear.visible ? 40 : 12
                ToolButton {
                    id: clear
                    visible: search.text !== ""
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 18; color: root.subtle }
                    onClicked: search.text = ""
                }
            }

            Flickable {
                visible: extState.totalCount > 0
                Layout.fillWidth: true
                implicitHeight: 36
                contentWidth: chips.implicitWidth
                clip: true
                Row {
                    id: chips
                    spacing: 8
                    Repeater {
                        model: [
                            {id: "all", label: Catalog.text("browser_extra", "ext_filter_all"), icon: "dashboard"},
                            {id: "enabled", label: Catalog.text("browser_extra", "ext_stat_enabled"), icon: "check_circle"},
                            {id: "crx", label: "Chrome", icon: "web"},
                            {id: "userscript", label: Catalog.text("browser_extra", "ext_stat_scripts"), icon: "code"},
                            {id: "builtin", label: Catalog.text("bookmark", "ext_builtin"), icon: "shield"}
                        ]
                        delegate: AccentButton {
                            id: chip
                            required property var modelData
                            objectName: "filterChip_" + chip.modelData.id
                            flat: !chip.accented
                            accented: extState.filterId === chip.modelData.id
                            text: chip.modelData.label
                            onClicked: extState.filterId = chip.modelData.id
                        }
                    }
                }
            }

            Repeater {
                model: extState.cards
                delegate: ExtensionCard {
                    required property var modelData
                    Layout.fillWidth: true
                    entry: modelData
                    pageState: extState
                    dark: root.dark
                    onResultChosen: function(result) { root.finish(result) }
                    onInspectRequested: function(entryId) { inspectSheet.show(entryId) }
                    onRemoveRequested: function(entryId, entryName) { removeDialog.ask(entryId, entryName) }
                }
            }

            ColumnLayout {
                objectName: "extensionsNoMatches"
                visible: extState.cards.length === 0 && extState.totalCount > 0
                Layout.alignment: Qt.AlignHCenter
                GlyphIcon { Layout.alignment: Qt.AlignHCenter; glyph: PlatformGlyphs.search; size: 48; color: root.subtle }
                Label { Layout.alignment: Qt.AlignHCenter; text: Catalog.text("browser_extra", "ext_no_matches"); color: root.textColour }
                Label { Layout.alignment: Qt.AlignHCenter; text: Catalog.text("browser_extra", "ext_no_matches_sub"); color: root.subtle }
            }
            ColumnLayout {
                objectName: "extensionsEmpty"
                visible: extState.totalCount === 0
                Layout.alignment: Qt.AlignHCenter
                GlyphIcon { Layout.alignment: Qt.AlignHCenter; glyph: PlatformGlyphs.stock("extension_off"); size: 40; color: root.subtle }
                Label { Layout.alignment: Qt.AlignHCenter; text: Catalog.text("browser_extra", "ext_empty_title_new"); color: root.textColour }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: Catalog.text("browser_extra", "ext_empty_sub_new")
                    color: root.subtle
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            Label { text: Catalog.text("browser_extra", "ext_tools_support"); font.bold: true; font.pixelSize: 16; color: root.textColour }

            // The developer-mode strip.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: strip.implicitHeight + 24
                radius: 16
                color: root.theme.card
                ColumnLayout {
                    id: strip
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    RowLayout {
                        Layout.fillWidth: true
                        Rectangle {
                            width: 30
                            height: 30
                            radius: 8
                            color: extState.developerMode ? ThemeColorService.accent : root.theme.overlay
                            GlyphIcon {
                                anchors.centerIn: parent
                                glyph: PlatformGlyphs.stock("bug_report")
                                size: 18
                                color: extState.developerMode ? ThemeColorService.textOn(ThemeColorService.accent) : root.subtle
                            }
                        }
                        Label { Layout.fillWidth: true; text: Catalog.text("browser_extra", "ext_dev_mode"); color: root.textColour }
                        Switch {
                            objectName: "developerModeSwitch"
                            checked: extState.developerMode
                            onToggled: extState.developerMode = checked
                        }
                    }
                    Flow {
                        visible: extState.developerMode
                        Layout.fillWidth: true
                        spacing: 8
                        Button {
                            objectName: "devLoadPackage"
                            text: Catalog.text("browser_extra", "ext_dev_load_unpacked")
                            onClicked: addSheet.open()
                        }
                        Button {
                            objectName: "devUpdate"
                            text: Catalog.text("browser_extra", "ext_dev_update")
                            onClicked: extState.updateExtensions()
                        }
                    }
                }
            }
        }
    }

    AddExtensionSheet {
        id: addSheet
        pageState: extState
        dark: root.dark
        onSiteChosen: function(url) { root.finish(url) }
    }

    Component {
        id: reviewDialog
        Dialog {
            id: review
            objectName: "extensionReviewDialog"
            required property int reviewId
            required property string name
            required property var lines
            property bool confirmed: false
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
            focus: true
            closePolicy: Popup.CloseOnEscape
            title: review.name
            onClosed: {
                extState.answerReview(review.reviewId, review.confirmed)
                review.destroy()
            }
            ColumnLayout {
                width: Math.min(root.width - 96, 420)
                Label {
                    Layout.fillWidth: true
                    text: Catalog.text("browser_extra", "ext_permission_wants")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: review.lines
                    delegate: Label {
                        required property string modelData
                        Layout.fillWidth: true
                        text: "• " + modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                    }
                }
            }
            footer: DialogButtonBox {
                DialogButton {
                    objectName: "reviewCancel"
                    text: Catalog.text("browser_extra", "ext_permission_cancel")
                    onClicked: review.close()
                }
                AccentButton {
                    objectName: "reviewAllow"
                    text: Catalog.text("browser_extra", "ext_permission_allow_install")
                    onClicked: {
                        review.confirmed = true
                        review.close()
                    }
                }
            }
        }
    }

    Dialog {
        id: errorDialog
        objectName: "extensionInstallError"
        function show(text) {
            errorText.text = text
            errorDialog.open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: Catalog.text("bookmark", "ext_install_error")
        // Laid out like the review: a wrapped text sized by the dialog's own width has no loop.
        ColumnLayout {
            width: Math.min(root.width - 96, 420)
            Label {
                id: errorText
                objectName: "extensionInstallErrorText"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: root.theme.textSecondary
            }
        }
        footer: DialogButtonBox {
            DialogButton { text: Catalog.text("bookmark", "ext_ok"); onClicked: errorDialog.close() }
        }
    }

    Dialog {
        id: removeDialog
        objectName: "extensionRemoveDialog"
        property string entryId
        function ask(id, name) {
            removeDialog.entryId = id
            removeName.text = name
            removeDialog.open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
        focus: true
        title: Catalog.text("bookmark", "ext_delete_confirm")
        Label { id: removeName; textFormat: Text.PlainText }
        footer: DialogButtonBox {
            DialogButton { text: Catalog.text("browser_extra", "btn_cancel"); onClicked: removeDialog.close() }
            DialogButton {
                objectName: "extensionRemoveConfirm"
                text: Catalog.text("bookmark", "ext_remove")
                font.weight: Font.DemiBold
                onClicked: {
                    removeDialog.close()
                    extState.remove(removeDialog.entryId)
                }
            }
        }
    }

    // Inspect views: one entry's name, id, version, folder, patterns and status.
    ResponsiveBottomSheet {
        id: inspectSheet
        objectName: "inspectViewsSheet"
        property string entryId
        property var rows: []
        function show(id) {
            inspectSheet.entryId = id
            inspectSheet.rows = extState.inspectRows(id)
            inspectSheet.open()
        }
        backgroundColor: root.theme.elevated
        ColumnLayout {
            width: inspectSheet.width
            spacing: 8
            Item { Layout.preferredHeight: 4 }
            Rectangle { Layout.alignment: Qt.AlignHCenter; width: 38; height: 4; radius: 2; color: root.subtle }
            RowLayout {
                Layout.leftMargin: 20
                GlyphIcon { glyph: PlatformGlyphs.code; size: 20; color: ThemeColorService.readableOn(root.theme.webStoreMark, root.theme.card) }
                Label { text: Catalog.text("browser_extra", "ext_dev_service_worker"); font.bold: true; color: root.textColour }
            }
            Repeater {
                model: inspectSheet.rows
                delegate: ColumnLayout {
                    id: kv
                    required property var modelData
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 1
                    Label { textFormat: Text.PlainText; text: kv.modelData.label; font.pixelSize: 10; font.weight: Font.ExtraBold; font.letterSpacing: 1; color: root.subtle }
                    TextEdit {
                        objectName: "inspectValue"
                        text: kv.modelData.value
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        font.family: kv.modelData.mono ? "monospace" : "Inter"
                        font.pixelSize: kv.modelData.mono ? 12 : 13
                        color: root.textColour
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Button {
                    objectName: "inspectReload"
                    Layout.fillWidth: true
                    text: Catalog.text("browser_extra", "ext_dev_reload")
                    onClicked: {
                        inspectSheet.close()
                        extState.reloadEntry(inspectSheet.entryId)
                    }
                }
                AccentButton {
                    Layout.fillWidth: true
                    text: Catalog.text("browser_extra", "ext_dev_close")
                    onClicked: inspectSheet.close()
                }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
