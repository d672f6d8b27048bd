pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The add-shortcut sheet: one field for a search or an address. The typed text is offered as an
// address (with a check whether a site answers there), each web suggestion as one too, and a last
// row searches the web for the text; a tap adds the row's site unless it is there already.
Popup {
    id: sheet
    objectName: "addShortcutSheet"

    property MainNavControllerState nav: null
    property bool dark: true
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    signal messageRequested(string text)

    readonly property color textColor: sheet.theme.text
    readonly property color subColor: sheet.theme.textSecondary
    readonly property string query: urlField.text.trim()

    function t(key) { return Catalog.text("main_nav", key) }
    function existingUrls() {
        const urls = []
        const list = sheet.nav ? sheet.nav.tiles.rows : []
        for (let i = 0; i < list.length; ++i)
            urls.push(list[i].url)
        return urls
    }
    function commit(text) {
        if (!sheet.nav)
            return
        const entry = addState.commit(text)
        if (entry.url === undefined)
            return
        if (sheet.nav.tiles.addEntry(entry))
            sheet.close()
        else
            sheet.messageRequested(sheet.t("shortcut_exists"))
    }
    // Submitting the field.
    function submit() {
        if (sheet.query !== "" && !addState.typedDuplicate)
            sheet.commit(urlField.text)
    }
    function searchWeb() {
        const q = sheet.query
        sheet.close()
        if (sheet.nav && q !== "")
            sheet.nav.search.submit(q)
    }

    AddShortcutSheetState { id: addState }

    parent: Overlay.overlay
    modal: true
    Overlay.modal: Rectangle { color: ScreenTheme.colors.scrim }
    focus: true
    width: Math.min(parent ? parent.width : 600, 560)
    // The on-screen keyboard's height, added below the sheet's content (none on most desktops).
    property real keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    height: Math.min(implicitHeight - sheet.keyboardInset, (parent ? parent.height : 800) * 0.75) + sheet.keyboardInset
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 20
    bottomPadding: 20 + sheet.keyboardInset
    onOpened: {
        addState.existingUrls = sheet.existingUrls()
        urlField.text = ""
        addState.onChanged("")
        urlField.forceActiveFocus()
    }

    background: Rectangle { color: sheet.theme.card; radius: 20 }

    component SiteRow: ItemDelegate {
        id: row
        property string rowUrl
        property string title
        property string subtitle
        property Item mark
        width: parent ? parent.width : 0
        implicitHeight: 52
        contentItem: RowLayout {
            spacing: 12
            FaviconImage {
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                url: row.rowUrl
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.title; color: sheet.textColor; elide: Text.ElideRight }
                Label { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.subtitle; color: sheet.subColor; font.pixelSize: 12; elide: Text.ElideRight }
            }
            Item {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                children: row.mark ? [row.mark] : []
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: sheet.t("site_store_add_a_site")
            font.pixelSize: 18
            font.bold: true
            color: sheet.textColor
        }
        ThemeTextField {
            id: urlField
            objectName: "shortcutUrlField"
            Layout.fillWidth: true
            placeholderText: sheet.t("site_store_search_hint")
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            rightPadding: 36
            onTextChanged: if (urlField.text !== addState.text) addState.onChanged(urlField.text)
            onAccepted: sheet.submit()
            BusyIndicator {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                visible: addState.loading
                running: visible
            }
            ToolButton {
                objectName: "shortcutClearButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !addState.loading && urlField.text !== ""
                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 18; color: sheet.subColor }
                onClicked: { urlField.text = ""; addState.onChanged("") }
            }
        }
        // The rows scroll once they outgrow the sheet; dragging them puts the keyboard away, also
        // while they fit (they then only bounce).
        Flickable {
            id: rowsView
            objectName: "addShortcutRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: rows.height
            contentWidth: width
            contentHeight: rows.height
            clip: true
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}
            onDraggingChanged: {
                if (!rowsView.dragging)
                    return
                urlField.focus = false
                Qt.inputMethod.hide()
            }
            Column {
                id: rows
                width: rowsView.width
                spacing: 0
                SiteRow {
                    objectName: "addShortcutResultRow"
                    visible: sheet.query !== ""
                    rowUrl: addState.typedUrl
                    title: addState.typedHost
                    subtitle: addState.typedDuplicate ? sheet.t("shortcut_exists")
                                                      : sheet.t("site_store_add_this_site")
                    property int reach: addState.reach
                    mark: GlyphIcon {
                        objectName: "addShortcutReachMark"
                        anchors.centerIn: parent
                        size: 20
                        glyph: addState.typedDuplicate ? PlatformGlyphs.check
                             : addState.reach === AddShortcutSheetState.Reachable ? PlatformGlyphs.success
                             : addState.reach === AddShortcutSheetState.Unreachable ? PlatformGlyphs.error
                             : PlatformGlyphs.addCircle
                        visible: addState.typedDuplicate || addState.reach !== AddShortcutSheetState.Checking
                        color: addState.typedDuplicate ? sheet.theme.textSecondary
                             : addState.reach === AddShortcutSheetState.Reachable ? ThemeColorService.readableOn(ThemeColorService.success, sheet.theme.card)
                             : addState.reach === AddShortcutSheetState.Unreachable ? ThemeColorService.readableOn(sheet.theme.warning, sheet.theme.card)
                             : ThemeColorService.accent
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            visible: !addState.typedDuplicate && addState.reach === AddShortcutSheetState.Checking
                            running: visible
                        }
                    }
                    onClicked: if (!addState.typedDuplicate) sheet.commit(urlField.text)
                }
                Repeater {
                    model: addState.suggestionRows
                    SiteRow {
                        id: suggestion
                        required property var modelData
                        objectName: "addShortcutSuggestion"
                        rowUrl: suggestion.modelData.url
                        title: suggestion.modelData.host
                        subtitle: suggestion.modelData.phrase
                        mark: GlyphIcon {
                            anchors.centerIn: parent
                            size: 20
                            glyph: suggestion.modelData.duplicate ? PlatformGlyphs.check : PlatformGlyphs.add
                            color: suggestion.modelData.duplicate ? sheet.theme.textHint : sheet.subColor
                        }
                        onClicked: if (!suggestion.modelData.duplicate) sheet.commit(suggestion.modelData.phrase)
                    }
                }
                ItemDelegate {
                    objectName: "addShortcutSearchRow"
                    width: rows.width
                    visible: sheet.query !== ""
                    implicitHeight: 52
                    contentItem: RowLayout {
                        spacing: 12
                        GlyphIcon { glyph: PlatformGlyphs.globe; size: 24; color: sheet.subColor }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: Catalog.text("main_nav", "site_store_search_web_for", {query: sheet.query})
                                color: sheet.textColor
                                elide: Text.ElideRight
                            }
                            Label {
                                text: sheet.t("site_store_opens_in_browser")
                                color: sheet.subColor
                                font.pixelSize: 12
                            }
                        }
                        GlyphIcon { glyph: PlatformGlyphs.openInNew; size: 18; color: sheet.subColor }
                    }
                    onClicked: sheet.searchWeb()
                }
            }
        }
    }
}
