pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The page's quick search entry: the engine's logo, one field, voice input and Cancel over the
// recent pages or the suggestions. A submitted text closes the sheet and goes to the page after
// the next frame.
ResponsiveBottomSheet {
    id: sheet
    objectName: "inlineSearchSheet"

    property bool dark: false
    readonly property var theme: sheet.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property string logoUrl: ""
    signal submitRequested(string text)
    // One capture of the voice service; its answer comes back through voiceHeard().
    signal voiceRequested()

    readonly property alias field: field
    readonly property alias suggestions: suggestions
    property bool listening: false
    property bool searching: false
    readonly property color textColor: sheet.theme.text
    readonly property color secondary: sheet.theme.textSecondary
    readonly property string voiceStatusLabel: Catalog.text("browser_extra", sheet.searching ? "voice_searching" : "voice_listening")
    readonly property bool showsRecents: field.text.trim() === "" && suggestions.recents.length > 0

    // Opens over the given history with the private flag of the tab it was opened from.
    function show(history, privateTab) {
        suggestions.clear()
        suggestions.history = history
        suggestions.privateTab = privateTab
        field.text = ""
        sheet.listening = false
        sheet.searching = false
        sheet.open()
    }
    function submit(text) {
        const t = String(text).trim()
        if (t === "")
            return
        sheet.close()
        Qt.callLater(function() { sheet.submitRequested(t) })
    }
    function startVoiceSearch() {
        if (sheet.listening || sheet.searching)
            return
        sheet.listening = true
        sheet.searching = false
        sheet.voiceRequested()
    }
    function voiceHeard(heard) {
        if (!sheet.visible || !sheet.listening)
            return
        const text = String(heard || "").trim()
        if (text === "") {
            sheet.listening = false
            sheet.searching = false
            return
        }
        field.text = text
        field.cursorPosition = text.length
        suggestions.clear()
        sheet.listening = false
        sheet.searching = true
        voiceSubmit.text = text
        voiceSubmit.restart()
    }

    backgroundColor: sheet.theme.card
    onOpened: field.forceActiveFocus()

    UrlSuggestionsState {
        id: suggestions
        kind: UrlSuggestionsState.Sheet
    }
    // Every notification of the field, a mere cursor move included.
    Connections {
        target: field
        function onTextChanged() { suggestions.textChanged(field.text) }
        function onCursorPositionChanged() { suggestions.textChanged(field.text) }
    }
    Timer {
        id: voiceSubmit
        property string text
        interval: 180
        onTriggered: {
            if (!sheet.visible)
                return
            sheet.submit(voiceSubmit.text)
            sheet.searching = false
        }
    }

    Column {
        width: parent.width
        RowLayout {
            width: parent.width
            height: 56
            spacing: 10
            Item { Layout.preferredWidth: 6 }
            NavEngineIcon {
                objectName: "searchSheetLogo"
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                logoUrl: sheet.visible ? sheet.logoUrl : ""
                glyphSize: 20
                color: sheet.secondary
            }
            TextField {
                id: field
                objectName: "searchSheetField"
                Layout.fillWidth: true
                background: null
                font.pixelSize: 15
                color: sheet.textColor
                placeholderText: sheet.listening || sheet.searching ? sheet.voiceStatusLabel : Catalog.text("browser_ui", "search_or_type_url")
                placeholderTextColor: sheet.theme.textSecondary
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onAccepted: sheet.submit(field.text)
            }
            ToolButton {
                objectName: "searchSheetClear"
                visible: field.text !== "" && !sheet.listening && !sheet.searching
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 18; color: sheet.secondary }
                onClicked: {
                    field.text = ""
                    suggestions.clear()
                }
            }
            Text {
                visible: sheet.listening || sheet.searching
                text: sheet.voiceStatusLabel
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: sheet.secondary
            }
            ToolButton {
                objectName: "searchSheetVoice"
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                ToolTip.text: Catalog.text("browser_extra", "voice_search_tooltip")
                ToolTip.visible: hovered
                contentItem: Item {
                    GlyphIcon {
                        anchors.centerIn: parent
                        visible: !sheet.listening && !sheet.searching
                        glyph: PlatformGlyphs.stock("mic")
                        size: 20
                        color: sheet.secondary
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: sheet.listening || sheet.searching
                        running: visible
                        width: 16
                        height: 16
                    }
                }
                onClicked: sheet.startVoiceSearch()
            }
            Button {
                objectName: "searchSheetCancel"
                flat: true
                text: Catalog.text("browser_extra", "btn_cancel")
                font.weight: Font.DemiBold
                Material.foreground: ThemeColorService.accent
                onClicked: sheet.close()
            }
            Item { Layout.preferredWidth: 4 }
        }
        Text {
            visible: sheet.showsRecents
            leftPadding: 16
            height: 28
            verticalAlignment: Text.AlignVCenter
            text: Catalog.text("browser_extra", "nav_search_recent_label")
            font.pixelSize: 12
            font.bold: true
            color: sheet.secondary
        }
        ListView {
            objectName: "searchSheetRecents"
            visible: sheet.showsRecents
            width: parent.width
            height: Math.min(320, contentHeight)
            clip: true
            model: sheet.showsRecents ? suggestions.recents : []
            delegate: RecentRow {
                required property var modelData
                width: ListView.view.width
                entry: modelData
                primary: sheet.textColor
                secondary: sheet.secondary
                onTapped: function(url) { sheet.submit(url) }
            }
        }
        ListView {
            objectName: "searchSheetSuggestions"
            visible: field.text.trim() !== "" && suggestions.suggestions.length > 0
            width: parent.width
            height: visible ? Math.min(220, contentHeight) : 0
            clip: true
            model: visible ? suggestions.suggestions : []
            delegate: SuggestionRow {
                required property var modelData
                required property int index
                width: ListView.view.width
                text: String(modelData)
                first: index === 0
                glyphKind: suggestions.rowGlyph(String(modelData))
                primary: sheet.textColor
                secondary: sheet.secondary
                onTapped: function(text) { sheet.submit(text) }
            }
        }
        Item { width: 1; height: 12 }
    }
}
