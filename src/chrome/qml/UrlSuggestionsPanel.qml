pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.Chrome
import Corvane.I18n
import Corvane.Ui

// The floating card of suggestions for an address field: recent pages while the field is empty,
// else the typed text, history matches and web suggestions. It watches the field it is given and
// reports a tapped row through selected(); submitting is the owner's business.
Rectangle {
    id: panel
    objectName: "urlSuggestionsPanel"

    required property TextInput field
    property var history: []
    property bool dark: false
    readonly property var theme: panel.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property real maxHeight: 360
    // While the owner's field is being edited; each start takes the field's text as seen.
    property bool active: true
    signal selected(string text)

    readonly property alias suggestions: suggestions
    readonly property color primary: panel.theme.text
    readonly property color secondary: panel.theme.textSecondary
    readonly property bool showsRecents: panel.field.text.trim() === "" && suggestions.recents.length > 0
    readonly property bool showsSuggestions: panel.field.text.trim() !== "" && suggestions.suggestions.length > 0

    UrlSuggestionsState {
        id: suggestions
        kind: UrlSuggestionsState.Panel
        history: panel.history
    }
    onActiveChanged: if (panel.active) suggestions.start(panel.field.text)
    Component.onCompleted: if (panel.active) suggestions.start(panel.field.text)
    // Every notification of the field; the state ignores those that leave the text unchanged.
    Connections {
        target: panel.field
        enabled: panel.active
        function onTextChanged() { suggestions.textChanged(panel.field.text) }
        function onCursorPositionChanged() { suggestions.textChanged(panel.field.text) }
    }

    visible: panel.active && (panel.showsRecents || panel.showsSuggestions)
    implicitHeight: panel.visible ? Math.min(panel.maxHeight, 360, list.contentHeight + header.height + 8) : 0
    radius: 14
    color: panel.theme.card
    border.width: 1
    border.color: panel.theme.overlay

    // The header sits outside the list: a bound header component cannot be made by the view on 6.4.
    Text {
        id: header
        visible: panel.showsRecents
        y: 4
        height: visible ? 30 : 0
        leftPadding: 14
        verticalAlignment: Text.AlignVCenter
        text: Catalog.text("browser_extra", "nav_search_recent_label")
        font.pixelSize: 12
        font.bold: true
        color: panel.secondary
    }
    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: 4 + header.height
        anchors.bottomMargin: 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.showsRecents ? suggestions.recents : panel.showsSuggestions ? suggestions.suggestions : []
        delegate: Item {
            id: slot
            required property var modelData
            required property int index
            width: ListView.view.width
            height: panel.showsRecents ? recent.implicitHeight : suggestion.implicitHeight
            RecentRow {
                id: recent
                anchors.fill: parent
                visible: panel.showsRecents
                entry: slot.modelData
                primary: panel.primary
                secondary: panel.secondary
                onTapped: function(url) { panel.selected(url) }
            }
            SuggestionRow {
                id: suggestion
                anchors.fill: parent
                visible: !panel.showsRecents
                text: String(slot.modelData)
                first: slot.index === 0
                glyphKind: suggestions.rowGlyph(String(slot.modelData))
                primary: panel.primary
                secondary: panel.secondary
                onTapped: function(text) { panel.selected(text) }
            }
        }
    }
}
