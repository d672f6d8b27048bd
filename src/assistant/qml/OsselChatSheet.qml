pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Ui
import Corvane.Assistant

// The assistant's conversation: a bottom sheet over the app with the messages (or the suggestions
// while there are none), the status line and the input line with the microphone and send buttons.
// 0.55 of the window high without an on-screen keyboard, the whole window with one.
Popup {
    id: sheet
    objectName: "osselChatSheet"

    readonly property alias sheetState: sheetState
    readonly property color accent: ThemeColorService.accent
    readonly property bool dark: Holders.theme ? Holders.theme.dark : true
    readonly property color textColor: ThemeColorService.colorsFor(sheet.dark).text
    readonly property color secondary: ThemeColorService.colorsFor(sheet.dark).textSecondary
    readonly property real windowHeight: parent ? parent.height : 0

    function t(key) { return Catalog.text("settings", key) }
    onOpened: inputField.forceActiveFocus()

    OsselChatSheetState {
        id: sheetState
        keyboardInset: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
        onScrollToEndRequested: Qt.callLater(function() { messages.positionViewAtEnd() })
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: parent ? parent.width : 0
    height: sheet.windowHeight * sheetState.sheetSize
    Behavior on height { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    x: 0
    y: sheet.windowHeight - sheet.height
    Overlay.modal: Rectangle { color: "transparent" }

    background: Rectangle {
        color: ThemeColorService.colorsFor(sheet.dark).card
        radius: sheetState.cornerRadius
        // Only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        // The grab handle: dragging it resizes the sheet.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            Rectangle {
                anchors.centerIn: parent
                width: 40; height: 4; radius: 2
                color: sheet.secondary
                opacity: 0.5
            }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real startSize: 0
                onActiveChanged: if (active) startSize = sheetState.sheetSize
                onTranslationChanged: if (sheet.windowHeight > 0)
                    sheetState.sheetSize = startSize - translation.y / sheet.windowHeight
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            spacing: 10
            OsselLogo {
                size: 36
                animate: sheetState.listening || sheetState.busy
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    text: sheet.t("ossel_title")
                    font.bold: true
                    font.pixelSize: 17
                    color: sheet.textColor
                }
                Label {
                    objectName: "osselStatus"
                    text: sheet.t(sheetState.statusKey)
                    font.pixelSize: 12
                    color: sheet.secondary
                }
            }
            ToolButton {
                objectName: "osselMute"
                text: sheetState.muted ? "\uD83D\uDD07" : "\uD83D\uDD0A"
                Material.foreground: sheetState.speaking ? sheet.accent : sheet.secondary
                ToolTip.visible: hovered
                ToolTip.text: sheet.t(sheetState.muted ? "ossel_unmute" : "ossel_mute")
                onClicked: sheetState.toggleMute()
            }
            ToolButton {
                objectName: "osselClear"
                visible: sheetState.hasMessages
                text: "\u2715"
                ToolTip.visible: hovered
                ToolTip.text: sheet.t("ossel_clear")
                onClicked: {
                    sheetState.clearConversation()
                    inputField.forceActiveFocus()
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: sheet.secondary; opacity: 0.2 }

        ListView {
            id: messages
            objectName: "osselMessages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheetState.hasMessages
            clip: true
            spacing: 8
            topMargin: 12
            bottomMargin: 12
            model: sheetState.conversation
            delegate: Item {
                id: bubbleRow
                required property var modelData
                required property int index
                readonly property bool mine: bubbleRow.modelData.speaker === "user"
                width: ListView.view.width
                height: bubble.height
                Row {
                    id: bubble
                    spacing: 8
                    anchors.right: bubbleRow.mine ? parent.right : undefined
                    anchors.left: bubbleRow.mine ? undefined : parent.left
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    OsselLogo { size: 22; visible: !bubbleRow.mine }
                    Rectangle {
                        width: Math.min(Math.max(bubbleText.implicitWidth, confirmRow.visible ? confirmRow.implicitWidth : 0),
                                        bubbleRow.width * 0.8) + 24
                        height: bubbleColumn.implicitHeight + 16
                        radius: 16
                        color: bubbleRow.mine ? sheet.accent : ThemeColorService.colorsFor(sheet.dark).chip
                        Column {
                            id: bubbleColumn
                            x: 12; y: 8
                            width: parent.width - 24
                            spacing: 6
                            Label {
                                id: bubbleText
                                objectName: "osselBubbleText"
                                width: parent.width
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                text: bubbleRow.modelData.text
                                color: bubbleRow.mine ? ThemeColorService.onAccent : sheet.textColor
                            }
                            // A reply that asks before it acts: nothing runs until accepted.
                            Row {
                                id: confirmRow
                                visible: bubbleRow.modelData.awaitsConfirmation === true
                                spacing: 8
                                Button {
                                    objectName: "osselConfirmAccept"
                                    text: bubbleRow.modelData.acceptText || ""
                                    font.capitalization: Font.MixedCase
                                    Material.background: sheet.accent
                                    Material.foreground: ThemeColorService.onAccent
                                    onClicked: sheetState.answerConfirmation(bubbleRow.index, true)
                                }
                                Button {
                                    objectName: "osselConfirmCancel"
                                    flat: true
                                    text: bubbleRow.modelData.cancelText || ""
                                    font.capitalization: Font.MixedCase
                                    onClicked: sheetState.answerConfirmation(bubbleRow.index, false)
                                }
                            }
                            Rectangle {
                                objectName: "osselIntentChip"
                                visible: bubbleRow.modelData.hasResult
                                readonly property color chipColor: (bubbleRow.modelData.success ? ThemeColorService.colorsFor(sheet.dark).successText : ThemeColorService.colorsFor(sheet.dark).errorText)
                                width: chipLabel.implicitWidth + 16
                                height: chipLabel.implicitHeight + 6
                                radius: height / 2
                                color: ThemeColorService.faded(chipColor, 0.15)
                                Label {
                                    id: chipLabel
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    font.pixelSize: 11
                                    color: parent.chipColor
                                    text: (bubbleRow.modelData.success ? "\u2713 " : "\u2717 ")
                                          + sheet.t(bubbleRow.modelData.success ? "ossel_chip_done" : "ossel_chip_failed")
                                }
                            }
                        }
                    }
                }
            }
        }

        // The typing row sits under the list rather than in its footer: a list's footer is made outside
        // this file's creation context, which bound components refuse.
        Item {
            objectName: "osselTypingRow"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            visible: sheetState.busy && sheetState.hasMessages
            Row {
                x: 12; y: 6
                spacing: 8
                OsselLogo { size: 22; animate: true }
                Label {
                    objectName: "osselTyping"
                    text: sheet.t("ossel_typing")
                    font.italic: true
                    color: sheet.secondary
                }
            }
        }

        Flickable {
            id: suggestions
            objectName: "osselSuggestions"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !sheetState.hasMessages
            clip: true
            contentHeight: intro.implicitHeight + 32
            // Dragging the suggestions resizes the sheet before it scrolls them (the state decides
            // how much of a drag goes to each), so the list itself does not flick.
            interactive: false
            function dragBy(dy) {
                suggestions.contentY = sheetState.dragSuggestions(dy, sheet.windowHeight, suggestions.contentY,
                                                                  suggestions.contentHeight - suggestions.height)
            }
            DragHandler {
                id: suggestionsDrag
                target: null
                xAxis.enabled: false
                property real lastY: 0
                onActiveChanged: if (active) suggestionsDrag.lastY = suggestionsDrag.centroid.scenePressPosition.y
                onCentroidChanged: if (active) {
                    const y = suggestionsDrag.centroid.scenePosition.y
                    suggestions.dragBy(y - suggestionsDrag.lastY)
                    suggestionsDrag.lastY = y
                }
            }
            WheelHandler {
                onWheel: function(event) { suggestions.dragBy(event.angleDelta.y / 4) }
            }
            Column {
                id: intro
                x: 20; y: 16
                width: parent.width - 40
                spacing: 10
                Label {
                    width: parent.width
                    text: sheet.t("ossel_intro_title")
                    font.bold: true
                    font.pixelSize: 20
                    color: sheet.textColor
                    wrapMode: Text.Wrap
                }
                Label {
                    width: parent.width
                    text: sheet.t("ossel_intro_subtitle")
                    color: sheet.secondary
                    wrapMode: Text.Wrap
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: sheetState.suggestionKeys
                        delegate: Button {
                            id: chip
                            required property string modelData
                            objectName: "osselSuggestion_" + chip.modelData
                            flat: true
                            font.capitalization: Font.MixedCase
                            text: sheet.t(chip.modelData)
                            Material.foreground: sheet.accent
                            background: Rectangle {
                                radius: height / 2
                                color: ThemeColorService.faded(sheet.accent, 0.12)
                                border.color: sheet.accent
                            }
                            onClicked: {
                                sheetState.send(chip.text)
                                inputField.forceActiveFocus()
                            }
                        }
                    }
                }
            }
        }

        Label {
            Layout.fillWidth: true
            Layout.margins: 6
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 10
            color: sheet.secondary
            text: sheet.t("ossel_disclaimer_short")
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: sheet.secondary; opacity: 0.2 }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 8
            ScrollView {
                Layout.fillWidth: true
                Layout.maximumHeight: 120
                ThemeTextArea {
                    id: inputField
                    objectName: "osselInput"
                    placeholderText: sheet.t("ossel_input_hint")
                    wrapMode: TextEdit.Wrap
                    text: sheetState.input
                    onTextChanged: sheetState.input = inputField.text
                    Keys.onReturnPressed: function(event) {
                        if (event.modifiers & Qt.ShiftModifier) {
                            event.accepted = false
                            return
                        }
                        sheetState.send()
                    }
                }
            }
            ToolButton {
                objectName: "osselMic"
                text: sheetState.listening ? "\u25A0" : "\uD83C\uDF99"
                Material.foreground: sheetState.listening ? sheet.accent : sheet.secondary
                ToolTip.visible: hovered
                ToolTip.text: sheet.t("ossel_voice_tooltip")
                onClicked: sheetState.toggleListening()
            }
            RoundButton {
                objectName: "osselSend"
                implicitWidth: 44
                implicitHeight: 44
                text: "\u2191"
                Material.background: sheet.accent
                Material.foreground: ThemeColorService.onAccent
                onClicked: sheetState.send()
            }
        }
    }
}
