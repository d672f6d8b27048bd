pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Desktop
import Corvane.I18n
import Corvane.Ui

// The help centre's offline chat: the conversation above a composer; the answer to a question
// comes after a short pause during which the typing indicator shows.
Item {
    id: chat
    objectName: "aiChatBot"

    property color accent: ThemeColorService.accent
    property bool dark: false
    readonly property alias state: bot
    function f(key) { return Catalog.text("faq", key) }
    function send() {
        if (bot.isTyping)
            return
        const text = composer.text
        composer.clear()
        bot.handleSubmitted(text)
    }

    AIChatBotState {
        id: bot
        onScrollToBottomRequested: messages.positionViewAtEnd()
    }
    // The greeting comes after the first frame.
    Component.onCompleted: Qt.callLater(bot.greet)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                objectName: "chatEmpty"
                visible: bot.messages.length === 0
                anchors.centerIn: parent
                Label { text: chat.f("ask_me_anything"); font.pixelSize: 18; font.weight: Font.Medium; Layout.alignment: Qt.AlignHCenter }
                Label {
                    text: chat.f("ai_capabilities")
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.maximumWidth: 280
                    Layout.alignment: Qt.AlignHCenter
                }
            }
            ListView {
                id: messages
                objectName: "chatMessages"
                anchors.fill: parent
                anchors.margins: 16
                clip: true
                spacing: 16
                model: bot.messages
                delegate: RowLayout {
                    id: row
                    required property var modelData
                    width: ListView.view.width
                    layoutDirection: row.modelData.isUser ? Qt.RightToLeft : Qt.LeftToRight
                    spacing: 8
                    Rectangle {
                        width: 36
                        height: 36
                        radius: 18
                        color: (row.modelData.isUser ? ThemeColorService.colorsFor(chat.dark).chipSelected : ThemeColorService.colorsFor(chat.dark).chip)
                        Layout.alignment: Qt.AlignTop
                        // Who speaks: the assistant's mark, or the user's own.
                        OsselLogo {
                            objectName: "assistantAvatar"
                            visible: !row.modelData.isUser
                            anchors.centerIn: parent
                            size: 24
                        }
                        GlyphIcon {
                            objectName: "userAvatar"
                            visible: row.modelData.isUser === true
                            anchors.centerIn: parent
                            glyph: PlatformGlyphs.account
                            size: 22
                            color: ThemeColorService.colorsFor(chat.dark).text
                        }
                    }
                    Rectangle {
                        radius: 16
                        color: (row.modelData.isUser ? ThemeColorService.colorsFor(chat.dark).chipSelected : ThemeColorService.colorsFor(chat.dark).card)
                        implicitWidth: Math.min(bubble.implicitWidth + 24, row.width - 60)
                        implicitHeight: bubble.implicitHeight + 20
                        ColumnLayout {
                            id: bubble
                            x: 12
                            y: 10
                            width: parent.width - 24
                            spacing: 4
                            Label {
                                objectName: "chatText"
                                text: row.modelData.text
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 15
                                lineHeight: 1.4
                                Layout.fillWidth: true
                            }
                            Label { textFormat: Text.PlainText; text: row.modelData.time; font.pixelSize: 11; opacity: 0.6 }
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
        // The typing row sits under the list (a list's footer is a component the bound file refuses).
        Label {
            objectName: "typingIndicator"
            visible: bot.isTyping
            text: "\u2022 \u2022 \u2022"
            color: ScreenTheme.accentText
            font.pixelSize: 20
            Layout.leftMargin: 16
        }
        Pane {
            Layout.fillWidth: true
            RowLayout {
                anchors.fill: parent
                TextArea {
                    id: composer
                    objectName: "chatComposer"
                    placeholderText: chat.f("message_input_placeholder")
                    // The theme's secondary text: the control's own grey read 2.5:1.
                    placeholderTextColor: ThemeColorService.colorsFor(chat.dark).textSecondary
                    wrapMode: TextEdit.Wrap
                    Layout.fillWidth: true
                    Keys.onReturnPressed: function(event) {
                        if (event.modifiers & Qt.ShiftModifier) {
                            event.accepted = false
                            return
                        }
                        if (!bot.isTyping)
                            chat.send()
                    }
                }
                ToolButton {
                    id: chatSend
                    objectName: "chatSend"
                    enabled: !bot.isTyping
                    // The arrow points the way text runs, in the accent where it reads on the bar.
                    contentItem: Label {
                        id: sendArrow
                        text: "\u27A4"
                        font.pixelSize: 20
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: ThemeColorService.readableOn(chat.accent, ThemeColorService.colorsFor(chat.dark).background)
                        transform: Scale {
                            origin.x: sendArrow.width / 2
                            xScale: chatSend.LayoutMirroring.enabled ? -1 : 1
                        }
                    }
                    onClicked: chat.send()
                }
            }
        }
    }
}
