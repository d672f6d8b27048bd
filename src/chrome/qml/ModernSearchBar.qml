pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The address and search bar of the toolbar. At rest it shows where the page is behind a security
// shield; a click turns it into a text field whose submission goes to the page's address submission,
// with the suggestions panel under the bar while the field has the focus. A long press asks for the
// toolbar customiser. The voice button hears one phrase and submits it.
Rectangle {
    id: root
    objectName: "modernSearchBar"

    property string address
    // What the shown page's view says of its connection (the tab's own word, never read off the
    // address): a lock when secure; "Not secure" where the lock would stand when not; nothing
    // otherwise (loading, never loaded, the program's own pages).
    property bool secure: false
    property bool notSecure: false
    readonly property color warningColor: ThemeColorService.readableOn(ThemeColorService.destructive, root.ground)
    property bool bookmarked: false
    property bool dark: false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    // What the bar is drawn over (the window's frame unless its creator says), and the bar's own
    // ground there: the marks in it are moved until they read on that.
    property color backdrop: root.theme.frame
    readonly property color ground: Qt.tint(root.backdrop, root.color)
    // The page's history, newest first, for the suggestions panel.
    property var history: []
    signal submitted(string text)
    signal longPressed()
    signal reloadRequested()
    signal toggleBookmarkRequested()
    // Set when the bar's creator gives the shield an action: the shield is then a tap target.
    property bool shieldTappable: false
    signal shieldTapped()
    // The search engine's (or the answer provider's) logo picture, headed by the field.
    property string logoUrl: ""
    // The voice button asks its creator to listen; the answer comes back through voiceHeard().
    signal voiceRequested()
    property bool listening: false
    property bool processing: false
    readonly property bool voiceBusy: root.listening || root.processing
    readonly property string voiceStatusLabel: Catalog.text("browser_extra", root.processing ? "voice_searching" : "voice_listening")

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
    color: Qt.alpha(root.theme.overlay, root.theme.overlay.a * (root.editing ? 1.6 : 1))
    border.width: root.editing ? 1 : 0
    border.color: ThemeColorService.accent
    scale: root.editing ? 1.02 : 1.0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    readonly property color textColor: root.theme.text
    readonly property color glyphTint: root.theme.text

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
    // A bar that goes while it edits (its page closed) leaves no editing behind.
    Component.onDestruction: if (root.editing) ChromeFlags.isUrlBarEditing = false

    function runVoiceSearch() {
        if (root.voiceBusy)
            return
        root.listening = true
        root.processing = false
        root.voiceRequested()
    }
    function voiceHeard(heard) {
        if (!root.listening)
            return
        const t = String(heard || "").trim()
        if (t === "") {
            root.listening = false
            root.processing = false
            return
        }
        field.text = t
        field.cursorPosition = t.length
        field.focus = false
        root.listening = false
        root.processing = true
        root.finishEditing()
        voiceSubmit.text = t
        voiceSubmit.restart()
    }
    Timer {
        id: voiceSubmit
        property string text
        interval: 180
        onTriggered: {
            root.submitted(voiceSubmit.text)
            root.processing = false
        }
    }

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

    // While the field has the focus: a layer over the window, and the panel 8 under the bar, 12
    // from the window's sides. A press outside the bar and the panel ends the editing and goes on
    // to what lies under it (the menu button, a tab, a toolbar button, the page), which acts on
    // that same press; a press on the bar itself goes through to it.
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
                const onBar = root.contains(mapToItem(root, mouse.x, mouse.y))
                const onPanel = panel.contains(mapToItem(panel, mouse.x, mouse.y))
                mouse.accepted = onPanel
                if (!onBar && !onPanel)
                    root.dismissSearch()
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
                color: Qt.alpha(root.glyphTint, shieldTap.pressed ? 0.16 : 0.08)
            }
            // An extension page shows its extension's icon; a picture that does not draw falls
            // back to the shield.
            Image {
                id: extensionIcon
                objectName: "addressExtensionIcon"
                anchors.centerIn: parent
                width: 17
                height: 17
                source: root.editing ? "" : bar.extensionIconSource(root.address)
                sourceSize: Qt.size(34, 34)
                fillMode: Image.PreserveAspectCrop
                visible: extensionIcon.status === Image.Ready
                // The mask is made only while an icon shows: an enabled layer renders its mask into
                // a texture of its own on every frame, seen or not.
                layer.enabled: extensionIcon.visible
                layer.effect: RoundedMask { radius: 4 }
            }
            ShieldLock {
                objectName: "addressShield"
                visible: !extensionIcon.visible && root.secure && !root.notSecure
                anchors.centerIn: parent
                size: 17
                secure: root.secure
                shieldColor: root.secure ? ThemeColorService.readableOn(ThemeColorService.success, root.ground)
                                         : root.theme.textSecondary
                glyphColor: ThemeColorService.textOn(shieldColor)
            }
            GlyphIcon {
                objectName: "addressNotSecureIcon"
                visible: !extensionIcon.visible && root.notSecure
                anchors.centerIn: parent
                glyph: PlatformGlyphs.stock("info_outline")
                size: 17
                color: root.warningColor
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
        // The engine's logo with rounded corners; the search glyph while it cannot be loaded.
        NavEngineIcon {
            id: engineLogo
            objectName: "addressEngineLogo"
            visible: root.editing
            Layout.preferredWidth: 17
            Layout.preferredHeight: 17
            logoUrl: root.editing ? root.logoUrl : ""
            glyphSize: 17
            color: ThemeColorService.accent
            layer.enabled: engineLogo.shown
            layer.effect: RoundedMask { radius: 4 }
        }

        Label {
            objectName: "addressNotSecure"
            visible: !root.editing && !root.voiceBusy && root.notSecure
            text: Catalog.text("browser_extra", "not_secure_site")
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: root.warningColor
        }
        Rectangle {
            visible: !root.editing && !root.voiceBusy && root.notSecure
            Layout.preferredWidth: 1
            Layout.preferredHeight: 16
            color: Qt.alpha(root.glyphTint, 0.25)
        }
        Label {
            objectName: "addressText"
            visible: !root.editing
            Layout.fillWidth: true
            text: root.voiceBusy ? root.voiceStatusLabel : bar.formatUrl(root.address, bar.showFullUrl)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: root.voiceBusy ? Font.DemiBold : Font.Medium
            color: root.voiceBusy ? root.theme.textSecondary : root.glyphTint
        }

        ThemeTextField {
            id: field
            objectName: "addressField"
            visible: root.editing
            Layout.fillWidth: true
            Layout.fillHeight: true
            font.pixelSize: 14
            background: null
            leftPadding: 0
            placeholderText: root.voiceBusy ? root.voiceStatusLabel : Catalog.text("browser_ui", "search_or_type_url")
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
            visible: root.editing && !root.voiceBusy
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 15; color: root.theme.textSecondary }
            onClicked: root.dismissSearch()
        }
        Label {
            objectName: "addressVoiceStatus"
            visible: root.editing && root.voiceBusy
            text: root.voiceStatusLabel
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: root.theme.textSecondary
        }
        ToolButton {
            objectName: "addressReload"
            visible: !root.editing
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            ToolTip.text: Catalog.text("browser_extra", "page_reload")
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
                color: root.bookmarked ? ThemeColorService.readableOn(root.theme.warning, root.ground) : (root.editing ? root.theme.textSecondary : root.glyphTint)
            }
            onClicked: root.toggleBookmarkRequested()
        }
        ToolButton {
            objectName: "addressVoice"
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            enabled: !root.voiceBusy
            ToolTip.text: Catalog.text("browser_extra", "voice_search_tooltip")
            ToolTip.visible: hovered
            contentItem: Item {
                GlyphIcon {
                    anchors.centerIn: parent
                    visible: !root.voiceBusy
                    glyph: PlatformGlyphs.stock("mic")
                    size: 17
                    color: root.editing ? root.theme.textSecondary : root.glyphTint
                }
                BusyIndicator {
                    objectName: "addressVoiceSpinner"
                    anchors.centerIn: parent
                    visible: root.voiceBusy
                    running: root.voiceBusy
                    width: 16
                    height: 16
                }
            }
            onClicked: root.runVoiceSearch()
        }
    }
}
