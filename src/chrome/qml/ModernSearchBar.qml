pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Shell

// The address and search bar of the toolbar. At rest it shows where the page is behind a security
// shield; a click turns it into a text field whose submission goes to the page's address submission,
// with the suggestions panel under the bar while the field has the focus. A long press asks for the
// toolbar customiser.
Rectangle {
    id: root
    objectName: "modernSearchBar"

    property string address
    property bool secure: address.startsWith("https://")
    property bool bookmarked: false
    property bool dark: false
    // The page's history, newest first, for the suggestions panel.
    property var history: []
    signal submitted(string text)
    signal longPressed()
    signal reloadRequested()
    signal toggleBookmarkRequested()
    // Set when the bar's creator gives the shield an action: the shield is then a tap target.
    property bool shieldTappable: false
    signal shieldTapped()

    property bool editing: false
    property bool dismissing: false
    readonly property alias field: field
    readonly property alias panel: panel
    // The bar's bottom edge in window coordinates, read when the panel shows and when the window
    // changes size.
    property real barBottom: 0
    function placePanel() {
        // The bar's own box, not its editing scale.
        root.barBottom = root.parent ? root.parent.mapToItem(null, 0, root.y + root.height).y : root.height
    }

    implicitHeight: 38
    radius: height / 2
    color: root.dark ? Qt.rgba(1, 1, 1, root.editing ? 0.14 : 0.09) : Qt.rgba(0, 0, 0, root.editing ? 0.07 : 0.05)
    border.width: root.editing ? 1 : 0
    border.color: ThemeColorService.accent
    scale: root.editing ? 1.02 : 1.0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    readonly property color textColor: root.dark ? "white" : (root.address !== "" ? "#1A1A1A" : "white")
    readonly property color glyphTint: root.dark ? "white" : "#1A1A1A"

    ModernSearchBarState { id: bar }

    function beginEditing() {
        if (root.editing)
            return
        field.text = root.address
        root.editing = true
        field.selectAll()
        focusLater.restart()
    }
    function finishEditing() {
        root.editing = false
        ChromeFlags.isUrlBarEditing = false
    }
    function submit(text) {
        const t = text.trim()
        if (t === "")
            return
        field.focus = false
        root.submitted(t)
        root.finishEditing()
    }
    // A tapped row of the panel: submitted as it stands, as if typed.
    function selectSuggestion(text) {
        field.text = text
        field.focus = false
        root.submitted(text)
        root.finishEditing()
    }
    function dismissSearch() {
        if (root.dismissing)
            return
        root.dismissing = true
        field.focus = false
        field.text = root.address
        root.finishEditing()
        Qt.callLater(function() { root.dismissing = false })
    }

    onAddressChanged: if (!root.editing) field.text = root.address

    Timer {
        id: focusLater
        interval: 50
        onTriggered: if (root.editing) field.forceActiveFocus()
    }

    Connections {
        target: ChromeFlags
        function onFocusRequestTokenChanged() {
            if (!root.visible || root.width <= 0)
                return
            field.text = root.address
            root.editing = true
            field.forceActiveFocus()
            field.selectAll()
        }
    }

    // A click anywhere on the capsule at rest begins editing.
    MouseArea {
        anchors.fill: parent
        enabled: !root.editing
        cursorShape: Qt.IBeamCursor
        onClicked: root.beginEditing()
        onPressAndHold: root.longPressed()
    }

    Connections {
        target: root.Window.window
        function onHeightChanged() { if (layer.visible) root.placePanel() }
        function onWidthChanged() { if (layer.visible) root.placePanel() }
    }

    // While the field has the focus: a layer over the window whose tap outside the bar and the
    // panel dismisses the editing (a press on the bar itself goes through to it), and the panel 8
    // under the bar, 12 from the window's sides.
    Item {
        id: layer
        objectName: "addressSuggestionsLayer"
        parent: root.Overlay.overlay
        anchors.fill: parent
        visible: panel.active
        onVisibleChanged: if (layer.visible) root.placePanel()
        MouseArea {
            anchors.fill: parent
            onPressed: function(mouse) {
                const p = mapToItem(root, mouse.x, mouse.y)
                mouse.accepted = !root.contains(p)
            }
            onClicked: root.dismissSearch()
        }
        UrlSuggestionsPanel {
            id: panel
            field: field
            active: root.editing && field.activeFocus
            history: root.history
            dark: root.dark
            x: 12
            width: layer.width - 24
            y: root.barBottom + 8
            maxHeight: Math.max(120, layer.height - root.barBottom - 8 - 12)
            height: implicitHeight
            onSelected: function(text) { root.selectSuggestion(text) }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.shieldTappable ? 6 : 12
        anchors.rightMargin: 6
        spacing: 6

        // With an action the shield sits in a 30 by 30 tap target with a round ink of radius 18.
        Item {
            visible: !root.editing
            Layout.preferredWidth: root.shieldTappable ? 30 : 17
            Layout.preferredHeight: root.shieldTappable ? 30 : 17
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 36
                radius: 18
                visible: root.shieldTappable && (shieldTap.pressed || shieldHover.hovered)
                color: Qt.rgba(root.glyphTint.r, root.glyphTint.g, root.glyphTint.b, shieldTap.pressed ? 0.16 : 0.08)
            }
            ShieldLock {
                objectName: "addressShield"
                anchors.centerIn: parent
                size: 17
                secure: root.secure
                shieldColor: root.secure ? (root.dark ? "#69F0AE" : "#34C759")
                                         : Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.55)
                glyphColor: root.dark ? "black" : "white"
            }
            HoverHandler { id: shieldHover; enabled: root.shieldTappable; cursorShape: Qt.PointingHandCursor }
            MouseArea {
                id: shieldTap
                objectName: "addressShieldTap"
                anchors.fill: parent
                enabled: root.shieldTappable && !root.editing
                onClicked: root.shieldTapped()
            }
        }
        // The engine's logo: its picture is not fetched, so the search glyph stands for it.
        GlyphIcon {
            visible: root.editing
            glyph: PlatformGlyphs.search
            size: 17
            color: ThemeColorService.accent
        }

        Label {
            objectName: "addressText"
            visible: !root.editing
            Layout.fillWidth: true
            text: bar.formatUrl(root.address, bar.showFullUrl)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: Font.Medium
            color: root.glyphTint
        }

        TextField {
            id: field
            objectName: "addressField"
            visible: root.editing
            Layout.fillWidth: true
            Layout.fillHeight: true
            font.pixelSize: 14
            background: null
            leftPadding: 0
            placeholderText: Catalog.text("browser_ui", "search_or_type_url")
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhUrlCharactersOnly
            selectByMouse: true
            onAccepted: root.submit(field.text)
            Keys.onEscapePressed: root.dismissSearch()
            onActiveFocusChanged: {
                if (field.activeFocus && root.editing)
                    ChromeFlags.isUrlBarEditing = true
                else if (!field.activeFocus && root.editing && !root.dismissing)
                    root.finishEditing()
            }
        }

        ToolButton {
            objectName: "addressClose"
            visible: root.editing
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 15; color: "grey" }
            onClicked: root.dismissSearch()
        }
        ToolButton {
            objectName: "addressReload"
            visible: !root.editing
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            ToolTip.text: "Reload"
            ToolTip.visible: hovered
            contentItem: GlyphIcon { glyph: PlatformGlyphs.refresh; size: 17; color: root.glyphTint }
            onClicked: root.reloadRequested()
        }
        ToolButton {
            objectName: "addressStar"
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            ToolTip.text: Catalog.text("browser_ui", "add_bookmark")
            ToolTip.visible: hovered
            contentItem: GlyphIcon {
                glyph: PlatformGlyphs.stock(root.bookmarked ? "star" : "star_border")
                size: 17
                color: root.bookmarked ? "#FFB300" : (root.editing ? "grey" : root.glyphTint)
            }
            onClicked: root.toggleBookmarkRequested()
        }
    }
}
