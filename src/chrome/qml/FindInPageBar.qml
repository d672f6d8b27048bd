pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Webview
import Corvane.Ui

// Searches the text of the active tab's page: highlights every match, steps through them and
// shows "current of total". Slides down from the top of the web area.
Rectangle {
    id: root
    objectName: "findInPageBar"
    property WebViewController controller
    property bool dark: true
    // The bar stays dark in both themes.
    readonly property var theme: ScreenTheme.darkColors
    signal closeRequested()

    readonly property alias barState: findState
    // The field's ground: the bar under a faint layer of its text colour.
    readonly property color fieldGround: Qt.tint(root.color, Qt.alpha(root.theme.text, 0.15))

    implicitHeight: row.implicitHeight + 16
    color: root.dark ? root.theme.bottomNav : root.theme.elevated
    clip: false

    FindInPageBarState {
        id: findState
        controller: root.controller
    }

    transform: Translate { id: slide; y: -root.height }
    NumberAnimation {
        id: slideIn
        target: slide; property: "y"; to: 0; duration: 280; easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: slideOut
        target: slide; property: "y"; to: -root.height; duration: 280; easing.type: Easing.InCubic
        onFinished: root.closeRequested()
    }

    function close() {
        findState.close()
        slideOut.start()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 4

        TextField {
            id: field
            objectName: "findField"
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            color: root.theme.text
            placeholderText: Catalog.text("browser_extra", "find_in_page_hint")
            placeholderTextColor: root.theme.textSecondary
            font.pixelSize: 14
            // The words sought start on the leading side, whatever their script.
            horizontalAlignment: TextInput.AlignLeft
            // The typed words inside the rounded field, centred in its height.
            leftPadding: 10
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            rightPadding: counter.visible ? counter.width + 16 : 10
            background: Rectangle { radius: 10; color: root.fieldGround }
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: findState.search(field.text)
            onAccepted: findState.next()
            Keys.onEscapePressed: root.close()

            Label {
                id: counter
                objectName: "findCounter"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: findState.query !== ""
                text: findState.counterText
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: 600
                color: findState.total === 0 ? ThemeColorService.readableOn(ThemeColorService.destructive, root.fieldGround)
                                             : ThemeColorService.readableOn(root.theme.textSecondary, root.fieldGround)
            }
        }
        ToolButton {
            objectName: "findPrevious"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            enabled: findState.total > 0
            ToolTip.text: Catalog.text("browser_extra", "prev_match")
            ToolTip.visible: hovered
            contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("expand_less"); size: 22; color: parent.enabled ? root.theme.text : root.theme.textHint }
            onClicked: findState.prev()
        }
        ToolButton {
            objectName: "findNext"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            enabled: findState.total > 0
            ToolTip.text: Catalog.text("browser_extra", "next_match")
            ToolTip.visible: hovered
            contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("expand_more"); size: 22; color: parent.enabled ? root.theme.text : root.theme.textHint }
            onClicked: findState.next()
        }
        ToolButton {
            objectName: "findClose"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            contentItem: GlyphIcon { glyph: PlatformGlyphs.close; size: 20; color: root.theme.text }
            onClicked: root.close()
        }
    }

    Timer {
        interval: 300
        running: true
        onTriggered: field.forceActiveFocus()
    }

    Component.onCompleted: {
        findState.open()
        slideIn.start()
    }
}
