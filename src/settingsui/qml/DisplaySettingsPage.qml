pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Display": page zoom (a slider from 75 to 150 and six presets), forced dark pages, images and
// smooth scrolling.
SubPage {
    id: page
    objectName: "displaySettingsPage"
    title: page.s("display_section")
    readonly property color accent: ThemeColorService.accent
    function s(key) { return Catalog.text("settings", key) }

    DisplaySettingsState { id: display }

    SubLabel { text: page.s("page_zoom_section"); color: page.captionColor }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: zoom.implicitHeight + 32
        radius: 14
        color: page.cardColor
        ColumnLayout {
            id: zoom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            spacing: 8
            RowLayout {
                Label { objectName: "zoomHeading"; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft; text: display.zoom + "%"; font.pixelSize: 32; font.weight: Font.ExtraBold; color: page.textColor }
                Label { text: "Aa"; font.pixelSize: 22; color: SettingsKit.secondaryText(page.dark, SettingsKit.revision) }
            }
            Slider {
                id: zoomSlider
                objectName: "zoomSlider"
                Layout.fillWidth: true
                from: 75
                to: 150
                value: display.sliderValue
                Material.accent: page.accent
                onMoved: display.setZoomFromSlider(zoomSlider.value)
            }
            RowLayout {
                Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft; text: "75%"; font.pixelSize: 11; color: SettingsKit.secondaryText(page.dark, SettingsKit.revision) }
                Label { text: "150%"; font.pixelSize: 11; color: SettingsKit.secondaryText(page.dark, SettingsKit.revision) }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: display.presets
                    delegate: ItemDelegate {
                        id: preset
                        focusPolicy: Qt.StrongFocus
                        required property int modelData
                        objectName: "zoomPreset" + preset.modelData
                        readonly property bool selected: display.zoom === preset.modelData
                        horizontalPadding: 14
                        verticalPadding: 6
                        background: Rectangle {
                            radius: 16
                            color: preset.selected ? page.accent : ThemeColorService.colorsFor(page.dark).chip
                            Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }
                        }
                        contentItem: Label {
                            textFormat: Text.PlainText
                            text: preset.modelData + "%"
                            font.pixelSize: 13
                            font.weight: preset.selected ? Font.Bold : Font.Normal
                            color: preset.selected ? ThemeColorService.textOn(page.accent) : ThemeColorService.colorsFor(page.dark).textSecondary
                        }
                        onClicked: display.setZoom(preset.modelData)
                    }
                }
            }
        }
    }

    SubLabel { Layout.topMargin: 16; text: page.s("appearance_section"); color: page.captionColor }
    SettingCard {
        fill: page.cardColor
        Tile {
            objectName: "forceDarkRow"
            dark: page.dark
            iconName: "dark_mode_rounded"
            title: page.s("force_dark")
            subtitle: display.forceDarkSubtitle
            onClicked: page.open(SettingsKit.pageUrl("ForceDarkSettingsPage"), {})
        }
        Divider { dark: page.dark }
        PrefSwitch {
            setting: "showImages"
            dark: page.dark
            iconName: "image_rounded"
            title: page.s("load_images")
            subtitle: page.s("load_images_sub")
        }
        Divider { dark: page.dark }
        PrefSwitch {
            setting: "smoothScrolling"
            dark: page.dark
            iconName: "swipe_rounded"
            title: page.s("smooth_scrolling")
            subtitle: page.s("smooth_scrolling_sub")
        }
    }
}
