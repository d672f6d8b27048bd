pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The pill's compact address field. At rest: where the page is (host and security shield) or the
// generic placeholder. A tap edits the current address, fully selected, with the suggestions panel
// above the field; submitting hands the trimmed text on; a long press asks for the customiser.
Item {
    id: root
    objectName: "pillSearchField"

    property bool dark: false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property color tint: root.theme.textSecondary
    property string currentUrl: ""
    property var history: []
    signal submitted(string text)
    signal longPressed()

    readonly property alias field: field
    readonly property alias panel: panel
    readonly property bool editing: field.activeFocus
    readonly property bool isPage: root.currentUrl !== "" && !root.currentUrl.startsWith("about:")
    // The tab's own word on the shown page's connection: the shield is green and locked when secure,
    // amber and open when not, and the search glyph stands there when neither is said.
    property bool secure: false
    property bool notSecure: false
    readonly property bool marked: root.isPage && (root.secure || root.notSecure)
    readonly property string label: rules.pillLabel(root.currentUrl)
    // The chrome's size rule: glyphs 4 and texts 2 larger on a tablet-sized screen.
    readonly property bool tablet: Math.min(Screen.width, Screen.height) >= 600
    function iconSize(base) { return root.tablet ? base + 4 : base }
    function fontSize(base) { return root.tablet ? base + 2 : base }
    property bool dismissing: false
    property bool dismissed: false
    // The field's top edge in window coordinates, read when the panel shows and when the window
    // changes (an on-screen keyboard, a resize).
    property real fieldTop: 0

    ModernSearchBarState { id: rules }

    implicitHeight: 44
    implicitWidth: 160

    function editText() { return root.currentUrl !== "" ? root.currentUrl : field.text }
    function beginEditing() {
        root.dismissed = false
        const t = root.editText()
        if ((field.text === "" || field.text === root.currentUrl) && t !== "") {
            field.text = t
            field.selectAll()
        }
        if (!field.activeFocus)
            field.forceActiveFocus()
        root.selectActiveUrl()
    }
    // After the frame, so that the selection outlives the field's own tap handling.
    function selectActiveUrl() {
        Qt.callLater(function() {
            if (!field.activeFocus || root.dismissed)
                return
            if (field.text !== "" && field.text !== root.currentUrl)
                return
            const t = root.editText()
            if (t !== "") {
                field.text = t
                field.selectAll()
            }
        })
    }
    function handleSubmit(text) {
        const t = String(text).trim()
        if (t === "")
            return
        field.focus = false
        field.text = ""
        root.submitted(t)
    }
    function dismissSearch() {
        if (root.dismissing)
            return
        root.dismissing = true
        root.dismissed = true
        field.text = ""
        field.focus = false
        ChromeFlags.isUrlBarEditing = false
        Qt.callLater(function() { root.dismissing = false })
    }
    function placePanel() {
        root.fieldTop = root.mapToItem(null, 0, 0).y
    }

    Connections {
        target: root.Window.window
        function onHeightChanged() { if (root.editing) root.placePanel() }
        function onWidthChanged() { if (root.editing) root.placePanel() }
    }
    Component.onDestruction: if (field.activeFocus) Qt.callLater(function() { ChromeFlags.isUrlBarEditing = false })

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6 + 8
        anchors.rightMargin: 6 + 8
        spacing: 8
        ShieldLock {
            objectName: "pillShield"
            visible: root.marked && !root.editing
            size: root.iconSize(18)
            secure: root.secure
            shieldColor: ThemeColorService.readableOn(root.secure ? ThemeColorService.success : root.theme.warning, root.theme.card)
        }
        GlyphIcon {
            objectName: "pillSearchGlyph"
            visible: !root.marked || root.editing
            glyph: PlatformGlyphs.search
            size: root.iconSize(20)
            color: root.tint
        }
        TextField {
            id: field
            objectName: "bottom_url_field"
            Layout.fillWidth: true
            Layout.fillHeight: true
            background: null
            leftPadding: 0
            rightPadding: 0
            font.pixelSize: root.fontSize(15)
            font.weight: Font.DemiBold
            color: root.theme.text
            placeholderText: !root.editing && root.label !== "" ? root.label : Catalog.text("browser_ui", "search_or_type_url")
            placeholderTextColor: !root.editing && root.label !== "" ? root.theme.text : root.tint
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhUrlCharactersOnly
            selectByMouse: true
            cursorDelegate: Rectangle { width: 1.6; color: ThemeColorService.accent; visible: field.cursorVisible }
            onAccepted: root.handleSubmit(field.text)
            Keys.onEscapePressed: root.dismissSearch()
            onActiveFocusChanged: {
                if (field.activeFocus) {
                    root.placePanel()
                    ChromeFlags.isUrlBarEditing = true
                } else {
                    ChromeFlags.isUrlBarEditing = false
                }
            }
        }
        ToolButton {
            objectName: "pillSearchClose"
            visible: root.editing
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: root.iconSize(16); color: root.theme.textSecondary }
            onClicked: root.dismissSearch()
        }
    }

    // At rest the whole field starts editing on a tap and asks for the customiser on a long press.
    MouseArea {
        objectName: "pillSearchArea"
        anchors.fill: parent
        enabled: !root.editing
        cursorShape: Qt.IBeamCursor
        onClicked: root.beginEditing()
        onPressAndHold: root.longPressed()
    }

    // While editing: a layer over the whole window that ends editing on a tap outside the panel
    // (the field included; keys still reach the field), and the panel 8 above the field. A press
    // beside the field and the panel ends the editing and goes on to what lies under it, which acts
    // on that same press.
    Item {
        id: layer
        objectName: "pillSuggestionsLayer"
        parent: root.Overlay.overlay
        anchors.fill: parent
        visible: root.editing
        MouseArea {
            anchors.fill: parent
            onPressed: function(mouse) {
                const onField = root.contains(mapToItem(root, mouse.x, mouse.y))
                const onPanel = panel.contains(mapToItem(panel, mouse.x, mouse.y))
                mouse.accepted = onField || onPanel
                if (!mouse.accepted)
                    root.dismissSearch()
            }
            onClicked: root.dismissSearch()
        }
        UrlSuggestionsPanel {
            id: panel
            field: field
            active: root.editing
            history: root.history
            dark: root.dark
            x: 12
            width: layer.width - 24
            maxHeight: Math.max(120, Math.min(480, root.fieldTop - Insets.top - 8))
            height: implicitHeight
            y: root.fieldTop - 8 - height
            onSelected: function(text) { root.handleSubmit(text) }
        }
    }
}
