pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// "Toolbar": its own frame (a black or near-white page), the toolbar customisation entry and a hint.
SubPage {
    id: page
    objectName: "toolbarSettingsPage"
    title: Catalog.text("browser_extra", "toolbar_section_label")
    readonly property color accent: ThemeColorService.accent
    readonly property color foreground: ThemeColorService.colorsFor(page.dark).text
    pageColor: SettingsStyle.pageBackground(page.dark)
    sidePadding: 0
    listTopPadding: 8
    bottomPadding: 8
    function b(key) { return Catalog.text("browser_extra", key) }

    SubLabel {
        Layout.leftMargin: 16
        text: page.b("toolbar_layout_section")
        color: ThemeColorService.colorsFor(page.dark).textSecondary
    }
    ItemDelegate {
        focusPolicy: Qt.StrongFocus
        objectName: "customizeToolbarRow"
        Layout.fillWidth: true
        horizontalPadding: 16
        verticalPadding: 10
        onClicked: SettingsKit.openScreen("CustomizeToolbar")
        contentItem: RowLayout {
            spacing: 14
            Rectangle {
                implicitWidth: 32
                implicitHeight: 32
                radius: 8
                color: page.accent
                SettingsIcon { anchors.centerIn: parent; name: "drag_indicator_rounded"; size: 18; color: ThemeColorService.textOn(page.accent) }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: page.b("customize_toolbar"); textFormat: Text.PlainText; font.pixelSize: 14; font.weight: Font.DemiBold; color: page.foreground }
                Label {
                    Layout.fillWidth: true
                    text: page.b("customize_toolbar_sub")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: ThemeColorService.colorsFor(page.dark).textSecondary
                }
            }
            SettingsIcon { name: "chevron_right_rounded"; size: 20; color: ThemeColorService.colorsFor(page.dark).textSecondary }
        }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 14
        Layout.bottomMargin: 6
        implicitHeight: hint.implicitHeight + 24
        radius: 10
        color: SettingsKit.alpha(page.accent, 0.08)
        border.width: 1
        border.color: SettingsKit.alpha(page.accent, 0.25)
        RowLayout {
            id: hint
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            SettingsIcon { Layout.alignment: Qt.AlignTop; name: "lightbulb_outline_rounded"; size: 20; color: page.accent }
            Label {
                Layout.fillWidth: true
                text: page.b("toolbar_hint_long_press")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                lineHeight: 1.4
                color: page.foreground
            }
        }
    }
    Item { implicitHeight: 32 }
}
