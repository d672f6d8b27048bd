pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Settings
import Corvane.Ui

// A round sample of a palette; the selected one is ringed and carries a check mark (dark on a
// light accent).
AbstractButton {
    id: dot
    property color accent: ThemeColorService.accent
    property bool selected: false
    property bool darkCheck: false
    property string paletteName
    property real diameter: 26
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false

    implicitWidth: dot.diameter + 8
    implicitHeight: dot.diameter + 8
    Accessible.role: Accessible.Button
    Accessible.checkable: true
    Accessible.checked: dot.selected
    Accessible.name: Catalog.text("settings", "theme_color") + ": " + dot.paletteName

    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            visible: dot.selected
            width: dot.diameter + 8
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: ThemeColorService.colorsFor(dot.dark).text
        }
        Rectangle {
            anchors.centerIn: parent
            width: dot.diameter
            height: width
            radius: width / 2
            color: dot.accent
            border.width: 1
            border.color: ThemeColorService.colorsFor(dot.dark).hairline
            SettingsIcon {
                objectName: "paletteCheck"
                anchors.centerIn: parent
                visible: dot.selected
                name: "check_rounded"
                size: dot.diameter * 0.62
                color: ThemeColorService.textOn(dot.accent)
            }
        }
    }
    background: Item {}
}
