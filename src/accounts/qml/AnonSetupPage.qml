pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Accounts
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The anonymous set-up: an emoji avatar, a colour and an optional nickname, then "Start Browsing".
Page {
    id: page

    readonly property bool dark: Material.theme === Material.Dark
    readonly property color textColor: Material.foreground
    readonly property color secondaryColor: ThemeColorService.faded(page.textColor, 0.6)
    readonly property color cardColor: ThemeColorService.colorsFor(page.dark).card

    function t(key) { return Catalog.text("account", key) }
    function close() {
        if (page.StackView.view && page.StackView.view.currentItem === page)
            page.StackView.view.pop()
    }

    objectName: "anonSetupPage"

    AnonSetupState {
        id: setup
        onFinished: page.close()
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                contentItem: GlyphIcon { glyph: PlatformGlyphs.back; size: 22; color: page.textColor }
                onClicked: page.close()
            }
            Label {
                Layout.fillWidth: true
                text: page.t("account_anon_setup_title")
                font.bold: true
                font.pixelSize: 18
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: centered.height + 32
        clip: true
        CenteredContent {
            id: centered
            x: 16
            y: 16
            width: parent.width - 32
            height: content.implicitHeight
            maxWidth: 760
            ColumnLayout {
                id: content
                width: parent.width
                spacing: 14
                Rectangle {
                    id: preview
                    objectName: "avatarPreview"
                    Layout.alignment: Qt.AlignHCenter
                    width: 100
                    height: 100
                    radius: 50
                    gradient: Gradient {
                        GradientStop { position: 0; color: preview.fadedEnd }
                        GradientStop { position: 1; color: setup.color }
                    }
                    // The gradient's faded end over the page's ground, held where the ink reads on
                    // it; the ink (a sign the emoji font lacks is drawn in it) reads on the colour.
                    readonly property color fadedEnd: setup.fadedEnd(setup.color, ThemeColorService.colorsFor(page.dark).background)
                    readonly property color ink: setup.ink
                    // A picture that does not stand out from the colour (the pale moon) reads on a
                    // plate of its own: the colour is read at both ends of the gradient.
                    Rectangle {
                        objectName: "avatarPlate"
                        readonly property color atFadedEnd: ScreenTheme.plateFor(setup.emoji, 48, preview.ink, preview.fadedEnd)
                        anchors.centerIn: parent
                        width: 68
                        height: 68
                        radius: 34
                        color: atFadedEnd.a > 0 ? atFadedEnd : ScreenTheme.plateFor(setup.emoji, 48, preview.ink, setup.color)
                    }
                    Text {
                        anchors.centerIn: parent
                        text: setup.emoji
                        color: preview.ink
                        font.pixelSize: 48
                        textFormat: Text.PlainText
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: page.t("account_anon_emoji_hint")
                    color: page.secondaryColor
                }
                AccountCard {
                    dark: page.dark
                    Flow {
                        Layout.fillWidth: true
                        Layout.margins: 12
                        spacing: 8
                        Repeater {
                            model: setup.emojis
                            delegate: AbstractButton {
                                id: chip
                                required property string modelData
                                readonly property bool chosen: chip.modelData === setup.emoji
                                width: 46
                                height: 46
                                onClicked: setup.emoji = chip.modelData
                                background: Rectangle {
                                    radius: 12
                                    color: chip.chosen ? ThemeColorService.faded(setup.color, 0.2) : "transparent"
                                    border.width: chip.chosen ? 2 : 0
                                    border.color: setup.color
                                    Behavior on color { ColorAnimation { duration: 150 } }
                                }
                                contentItem: Text {
                                    objectName: "emojiChipText"
                                    textFormat: Text.PlainText
                                    text: chip.modelData
                                    // A sign the emoji font lacks is drawn in the text's colour.
                                    color: page.textColor
                                    font.pixelSize: 24
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    // A picture too pale (or too dark) for the card reads on a plate.
                                    Rectangle {
                                        objectName: "emojiPlate"
                                        z: -1
                                        anchors.centerIn: parent
                                        width: 38
                                        height: 38
                                        radius: 10
                                        color: ScreenTheme.plateFor(chip.modelData, 24, page.textColor, ThemeColorService.colorsFor(page.dark).card)
                                    }
                                }
                            }
                        }
                    }
                }
                AccountCard {
                    dark: page.dark
                    Label {
                        Layout.margins: 12
                        text: page.t("account_anon_color_label")
                        font.bold: true
                        color: page.textColor
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.margins: 12
                        Repeater {
                            model: setup.colors
                            delegate: AbstractButton {
                                id: dot
                                required property color modelData
                                readonly property bool chosen: Qt.colorEqual(dot.modelData, setup.color)
                                Layout.fillWidth: true
                                implicitHeight: 40
                                onClicked: setup.color = dot.modelData
                                contentItem: Item {
                                    // The glow around the chosen colour.
                                    Rectangle {
                                        anchors.centerIn: parent
                                        visible: dot.chosen
                                        width: 42
                                        height: 42
                                        radius: 21
                                        color: ThemeColorService.faded(dot.modelData, 0.35)
                                    }
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 32
                                        height: 32
                                        radius: 16
                                        color: dot.modelData
                                        border.width: dot.chosen ? 3 : 0
                                        border.color: ThemeColorService.textOn(dot.modelData)
                                        Behavior on border.width { NumberAnimation { duration: 150 } }
                                    }
                                }
                            }
                        }
                    }
                }
                AccountCard {
                    dark: page.dark
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.margins: 12
                        spacing: 6
                        Label {
                            text: page.t("account_anon_name_label")
                            font.bold: true
                            color: page.textColor
                        }
                        TextField {
                            objectName: "nicknameField"
                            Layout.fillWidth: true
                            maximumLength: 24
                            placeholderText: page.t("account_anon_name_hint")
                            // The theme's secondary text: the control's own grey read 2.6:1.
                            placeholderTextColor: ThemeColorService.colorsFor(page.dark).textSecondary
                            text: setup.nickname
                            onTextEdited: setup.nickname = text
                        }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: page.t("account_anon_name_help")
                            font.pixelSize: 12
                            color: page.secondaryColor
                        }
                    }
                }
                AbstractButton {
                    objectName: "startButton"
                    Layout.fillWidth: true
                    implicitHeight: 52
                    enabled: !setup.creating
                    onClicked: setup.create()
                    background: Rectangle {
                        radius: 16
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: setup.color }
                            GradientStop { position: 1; color: Qt.darker(setup.color, 1.2) }
                        }
                    }
                    contentItem: Item {
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 30
                            height: 30
                            visible: setup.creating
                            running: setup.creating
                        }
                        Row {
                            anchors.centerIn: parent
                            visible: !setup.creating
                            spacing: 8
                            GlyphIcon { glyph: PlatformGlyphs.shield; size: 20; color: ThemeColorService.textOn(setup.color) }
                            Label { text: page.t("account_anon_start_button"); color: ThemeColorService.textOn(setup.color); font.bold: true }
                        }
                    }
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: page.t("account_anon_privacy_note")
                    font.pixelSize: 12
                    color: page.secondaryColor
                }
            }
        }
    }
}
