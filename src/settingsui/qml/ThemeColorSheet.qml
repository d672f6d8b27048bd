pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// The theme colour sheet: a colour of one's own on the wheel, the brightness slider and the colour
// code, applied as the accent; the standard palettes below. It stays open after each choice.
ResponsiveBottomSheet {
    id: sheet
    objectName: "themeColorSheet"
    property bool dark: false
    readonly property alias state: colour
    readonly property color textColor: ThemeColorService.colorsFor(sheet.dark).text
    readonly property color quiet: SettingsKit.secondaryText(sheet.dark, SettingsKit.revision)
    // The accent as text on the sheet, moved until it reads there.
    readonly property color accentOnSheet: ThemeColorService.readableOn(ThemeColorService.accent, sheet.backgroundColor, ThemeColorService.revision)
    readonly property real screenWidth: parent ? parent.width : 600
    function s(key) { return Catalog.text("settings", key) }

    backgroundColor: ThemeColorService.colorsFor(sheet.dark).card
    constraintMaxHeight: (parent ? parent.height : 800) * 0.9

    ThemeColorSheetState { id: colour }

    ColumnLayout {
        id: body
        x: 20
        width: parent.width - 40
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            implicitWidth: 44
            implicitHeight: 5
            radius: 2.5
            color: ThemeColorService.colorsFor(sheet.dark).inactiveMark
        }
        RowLayout {
            Layout.topMargin: 12
            Layout.fillWidth: true
            Label { Layout.fillWidth: true; text: sheet.s("theme_color"); textFormat: Text.PlainText; font.pixelSize: 20; font.weight: Font.Bold; color: sheet.textColor }
            Button {
                objectName: "resetPalette"
                flat: true
                contentItem: Row {
                    spacing: 4
                    SettingsIcon { name: "refresh_rounded"; size: 18; color: sheet.accentOnSheet }
                    Label { text: sheet.s("theme_color_reset"); textFormat: Text.PlainText; color: sheet.accentOnSheet }
                }
                onClicked: colour.resetPalette()
            }
        }
        Label { Layout.fillWidth: true; text: sheet.s("theme_color_subtitle"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 13; color: sheet.quiet }

        Rectangle {
            id: panel
            Layout.topMargin: 16
            Layout.fillWidth: true
            implicitHeight: panelColumn.implicitHeight + 32
            radius: 18
            color: ThemeColorService.colorsFor(sheet.dark).pressedOverlay
            border.width: 1
            border.color: ThemeColorService.colorsFor(sheet.dark).hairline
            readonly property bool wide: panel.width - 32 >= 560

            ColumnLayout {
                id: panelColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                spacing: 6
                Label { text: sheet.s("theme_color_custom_title"); textFormat: Text.PlainText; font.pixelSize: 15; font.weight: Font.Bold; color: sheet.textColor }
                Label { Layout.fillWidth: true; text: sheet.s("theme_color_custom_subtitle"); textFormat: Text.PlainText; wrapMode: Text.Wrap; font.pixelSize: 12; color: sheet.quiet }
                GridLayout {
                    Layout.topMargin: 10
                    Layout.fillWidth: true
                    columns: panel.wide ? 2 : 1
                    columnSpacing: 24
                    rowSpacing: 18
                    Item {
                        Layout.alignment: panel.wide ? Qt.AlignTop : Qt.AlignHCenter
                        implicitWidth: Math.min(220, panelColumn.width)
                        implicitHeight: implicitWidth
                        OsselColorWheel {
                            id: wheel
                            objectName: "colourWheel"
                            anchors.fill: parent
                            hue: colour.hue
                            saturation: colour.saturation
                            brightness: colour.brightness
                            onTouched: (x, y, side) => colour.touchWheel(x, y, side)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        RowLayout {
                            Layout.fillWidth: true
                            Label { Layout.fillWidth: true; text: sheet.s("theme_color_brightness"); textFormat: Text.PlainText; font.pixelSize: 13; color: sheet.textColor }
                            Label { objectName: "brightnessLabel"; text: colour.brightnessLabel; font.pixelSize: 13; font.weight: Font.DemiBold; color: sheet.textColor }
                        }
                        Slider {
                            id: brightness
                            objectName: "brightnessSlider"
                            Layout.fillWidth: true
                            from: 0.2
                            to: 1.0
                            value: Math.max(0.2, colour.brightness)
                            Material.accent: colour.customColor
                            onMoved: colour.setBrightness(brightness.value)
                        }
                        IconTextField {
                            id: hexField
                            objectName: "hexField"
                            Layout.fillWidth: true
                            placeholderText: sheet.s("theme_color_hex")
                            text: colour.hexText
                            maximumLength: 7
                            validator: RegularExpressionValidator { regularExpression: /[#0-9a-fA-F]*/ }
                            inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
                            startPadding: 34
                            // A colour code reads left to right in every language, but starts on the
                            // leading side beside its dot: the alignment is set, so mirroring moves it.
                            horizontalAlignment: TextInput.AlignLeft
                            color: sheet.textColor
                            onTextEdited: colour.readHex(hexField.text)
                            Rectangle {
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                radius: 9
                                color: colour.customColor
                                border.width: 1
                                border.color: ThemeColorService.colorsFor(sheet.dark).inactiveMark
                            }
                        }
                        Button {
                            id: apply
                            objectName: "applyCustomColour"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 46
                            enabled: !colour.applying
                            background: Rectangle {
                                radius: 12
                                color: colour.applying ? SettingsKit.alpha(colour.customColor, 0.35) : colour.customColor
                            }
                            contentItem: Row {
                                spacing: 8
                                anchors.centerIn: parent
                                BusyIndicator { visible: colour.applying; running: visible; width: 16; height: 16 }
                                SettingsIcon { visible: !colour.applying; name: "auto_awesome_rounded"; size: 18; color: colour.onCustomColor }
                                Label { text: sheet.s("theme_color_apply"); textFormat: Text.PlainText; font.weight: Font.DemiBold; color: colour.onCustomColor }
                            }
                            onClicked: colour.applyCustomColor()
                        }
                    }
                }
            }
        }

        Flow {
            id: grid
            objectName: "paletteGrid"
            Layout.topMargin: 20
            Layout.bottomMargin: 32
            Layout.fillWidth: true
            spacing: 12
            readonly property int columns: colour.gridColumns(sheet.screenWidth)
            Repeater {
                model: colour.palettes
                delegate: ItemDelegate {
                    id: swatch
                    focusPolicy: Qt.StrongFocus
                    required property var modelData
                    objectName: "swatch_" + swatch.modelData.id
                    width: (grid.width - 12 * (grid.columns - 1)) / grid.columns
                    padding: 12
                    onClicked: colour.selectPalette(swatch.modelData.id)
                    background: Rectangle {
                        radius: 14
                        color: ThemeColorService.colorsFor(sheet.dark).scaffold
                        border.width: 2
                        border.color: swatch.modelData.selected ? swatch.modelData.accent : "transparent"
                        Behavior on border.color { ColorAnimation { duration: 160 } }
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        PaletteDot {
                            accent: swatch.modelData.accent
                            selected: swatch.modelData.selected
                            darkCheck: swatch.modelData.darkCheck
                            paletteName: swatch.modelData.name
                            diameter: 30
                            onClicked: colour.selectPalette(swatch.modelData.id)
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label { Layout.fillWidth: true; text: swatch.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight; font.pixelSize: 13; color: sheet.textColor }
                            Label { visible: swatch.modelData.isDefault; text: sheet.s("theme_color_default_badge"); textFormat: Text.PlainText; font.pixelSize: 11; color: sheet.quiet }
                        }
                    }
                }
            }
        }
    }
}
