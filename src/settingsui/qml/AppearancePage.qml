pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// Appearance: the theme mode, the accent colour (the colour sheet for more), the four reading aids
// and the assistant card.
SubPage {
    id: page
    objectName: "appearancePage"
    title: page.s("appearance")
    pageColor: SettingsStyle.pageBackground(page.dark)
    sidePadding: 16
    listTopPadding: 8
    readonly property color accent: OsselColors.primary
    readonly property alias state: appearance
    function s(key) { return Catalog.text("settings", key) }

    AppearancePageState { id: appearance }

    component ReadingCard: Rectangle {
        Layout.fillWidth: true
        radius: 14
        color: page.cardColor
        border.width: AccessibilityService.highContrast ? 2 : 0.5
        border.color: OsselColors.cardStroke(page.dark)
    }
    component ReadingSwitch: ReadingCard {
        id: reading
        property string badgeText
        property string iconName
        property string title
        property string description
        property bool checked
        signal toggled(bool value)
        Layout.topMargin: 12
        implicitHeight: readingRow.implicitHeight + 28
        RowLayout {
            id: readingRow
            anchors.fill: parent
            anchors.margins: 14
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: reading.badgeText.length > 0 ? 38 : 36
                implicitHeight: reading.badgeText.length > 0 ? 30 : 36
                radius: 8
                color: SettingsKit.alpha(page.accent, page.dark ? 0.2 : 0.14)
                Label { anchors.centerIn: parent; visible: reading.badgeText.length > 0; text: reading.badgeText; font.pixelSize: 15; font.weight: Font.Black; color: ScreenTheme.accentText }
                SettingsIcon { anchors.centerIn: parent; visible: reading.iconName.length > 0; name: reading.iconName; size: 20; color: ScreenTheme.accentText }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { Layout.fillWidth: true; text: reading.title; textFormat: Text.PlainText; font.pixelSize: 15; color: OsselColors.bodyText(page.dark) }
                Label { Layout.fillWidth: true; text: reading.description; textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: OsselColors.textSecondary(page.dark) }
            }
            Switch {
                id: readingSwitch
                checked: reading.checked
                Material.accent: page.accent
                onToggled: {
                    const value = readingSwitch.checked
                    readingSwitch.checked = Qt.binding(() => reading.checked)
                    reading.toggled(value)
                }
            }
        }
    }

    // The theme mode: system, light, dark.
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 76
        radius: 14
        color: page.cardColor
        RowLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 8
            Repeater {
                model: [["system", "brightness_auto_rounded"], ["light", "light_mode_rounded"], ["dark", "dark_mode_rounded"]]
                delegate: ItemDelegate {
                    id: modeButton
                    focusPolicy: Qt.StrongFocus
                    required property var modelData
                    required property int index
                    objectName: "themeButton_" + modeButton.modelData[0]
                    readonly property bool selected: appearance.mode === modeButton.index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    Accessible.checked: modeButton.selected
                    background: Rectangle {
                        radius: 12
                        color: modeButton.selected ? SettingsKit.alpha(page.accent, 0.12) : ThemeColorService.colorsFor(page.dark).chip
                        border.width: modeButton.selected ? 1.5 : 0
                        border.color: page.accent
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                    contentItem: ColumnLayout {
                        spacing: 4
                        SettingsIcon {
                            Layout.alignment: Qt.AlignHCenter
                            name: modeButton.modelData[1]
                            size: 20
                            color: modeButton.selected ? ScreenTheme.accentText : ThemeColorService.colorsFor(page.dark).textSecondary
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: page.s(modeButton.modelData[0])
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            font.bold: modeButton.selected
                            color: modeButton.selected ? ScreenTheme.accentText : ThemeColorService.colorsFor(page.dark).textSecondary
                        }
                    }
                    onClicked: appearance.setTheme(modeButton.index)
                }
            }
        }
    }

    // The accent: the palette's own colours, never an extension's.
    Rectangle {
        Layout.topMargin: 12
        Layout.fillWidth: true
        implicitHeight: colourColumn.implicitHeight + 28
        radius: 14
        color: page.cardColor
        border.width: 0.5
        border.color: ThemeColorService.colorsFor(page.dark).cardStroke
        ColumnLayout {
            id: colourColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 14
            spacing: 12
            RowLayout {
                spacing: 14
                Rectangle {
                    implicitWidth: 38
                    implicitHeight: 30
                    radius: 8
                    color: SettingsKit.alpha(appearance.paletteAccent, page.dark ? 0.2 : 0.14)
                    Label { anchors.centerIn: parent; text: "Aa"; font.pixelSize: 14; font.weight: Font.ExtraBold; color: ThemeColorService.readableOn(appearance.paletteAccent, Qt.tint(SettingsKit.cardFill(page.dark), SettingsKit.alpha(appearance.paletteAccent, 0.2))) }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { text: page.s("theme_color"); textFormat: Text.PlainText; font.pixelSize: 15; font.weight: Font.Medium; color: page.textColor }
                    Label { objectName: "paletteName"; text: appearance.paletteName; textFormat: Text.PlainText; font.pixelSize: 12; color: SettingsKit.secondaryText(page.dark, SettingsKit.revision) }
                }
                ToolButton {
                    objectName: "openColourSheet"
                    Accessible.name: page.s("theme_color")
                    contentItem: SettingsIcon { name: "chevron_right_rounded"; size: 20; color: SettingsKit.chevron(page.dark, SettingsKit.revision) }
                    onClicked: colourSheet.open()
                }
            }
            Flickable {
                Layout.fillWidth: true
                implicitHeight: 34
                contentWidth: dots.implicitWidth
                clip: true
                Row {
                    id: dots
                    spacing: 10
                    Repeater {
                        model: appearance.palettes
                        delegate: PaletteDot {
                            required property var modelData
                            objectName: "paletteDot_" + modelData.id
                            accent: modelData.accent
                            selected: modelData.selected
                            darkCheck: modelData.darkCheck
                            paletteName: modelData.name
                            diameter: 26
                            onClicked: appearance.selectPalette(modelData.id)
                        }
                    }
                }
            }
        }
    }

    // Larger text: three sizes, each previewed at its own factor.
    ReadingCard {
        Layout.topMargin: 12
        implicitHeight: largerColumn.implicitHeight + 28
        ColumnLayout {
            id: largerColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 14
            spacing: 12
            RowLayout {
                spacing: 12
                Rectangle {
                    implicitWidth: 38
                    implicitHeight: 30
                    radius: 8
                    color: SettingsKit.alpha(page.accent, page.dark ? 0.2 : 0.14)
                    Label { anchors.centerIn: parent; text: "Aa"; font.pixelSize: 13 * AccessibilityService.textScaleFactor; font.weight: Font.ExtraBold; color: ScreenTheme.accentText }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { Layout.fillWidth: true; text: page.s("a11y_larger_text_title"); textFormat: Text.PlainText; font.pixelSize: 15; color: OsselColors.bodyText(page.dark) }
                    Label { Layout.fillWidth: true; text: page.s("a11y_larger_text_desc"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: OsselColors.textSecondary(page.dark) }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [[TextScale.Standard, 1.0, "a11y_text_size_standard"], [TextScale.Large, 1.18, "a11y_text_size_large"],
                            [TextScale.XLarge, 1.4, "a11y_text_size_xlarge"]]
                    delegate: ItemDelegate {
                        id: segment
                        focusPolicy: Qt.StrongFocus
                        required property var modelData
                        objectName: "textScale_" + segment.modelData[0]
                        readonly property bool selected: AccessibilityService.textScale === segment.modelData[0]
                        readonly property color ink: segment.selected ? ThemeColorService.onAccent : ThemeColorService.colorsFor(page.dark).text
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        background: Rectangle {
                            radius: 12
                            color: segment.selected ? ThemeColorService.accentFill : ThemeColorService.colorsFor(page.dark).chip
                            Behavior on color { ColorAnimation { duration: 140 } }
                        }
                        contentItem: ColumnLayout {
                            spacing: 2
                            Label { Layout.alignment: Qt.AlignHCenter; text: "Aa"; font.pixelSize: 13 * segment.modelData[1]; font.weight: Font.ExtraBold; color: segment.ink }
                            Label { Layout.alignment: Qt.AlignHCenter; text: page.s(segment.modelData[2]); textFormat: Text.PlainText; font.pixelSize: 11; color: segment.ink }
                        }
                        onClicked: AccessibilityService.textScale = segment.modelData[0]
                    }
                }
            }
        }
    }
    ReadingSwitch {
        objectName: "boldTextCard"
        badgeText: "B"
        title: page.s("a11y_bold_text_title")
        description: page.s("a11y_bold_text_desc")
        checked: AccessibilityService.boldText
        onToggled: value => AccessibilityService.boldText = value
    }
    ReadingSwitch {
        objectName: "highContrastCard"
        iconName: "contrast_rounded"
        title: page.s("a11y_contrast_title")
        description: page.s("a11y_contrast_desc")
        checked: AccessibilityService.highContrast
        onToggled: value => AccessibilityService.highContrast = value
    }
    ReadingSwitch {
        objectName: "oledBlackCard"
        iconName: "nights_stay_rounded"
        title: page.s("a11y_oled_title")
        description: page.s("a11y_oled_desc")
        checked: AccessibilityService.oledBlack
        onToggled: value => AccessibilityService.oledBlack = value
    }
    OsselToggleTile {
        Layout.topMargin: 12
        dark: page.dark
        cardColor: page.cardColor
    }

    ThemeColorSheet {
        id: colourSheet
        dark: page.dark
    }
}
