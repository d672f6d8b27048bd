pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// A 34 by 34 box with the icon at 22, in the theme's own tone (it follows the theme, not the page).
Item {
    id: badge
    property string iconName
    readonly property bool dark: Holders.theme ? Holders.theme.dark : false

    implicitWidth: 34
    implicitHeight: 34

    SettingsIcon {
        anchors.centerIn: parent
        name: badge.iconName
        size: 22
        color: ThemeColorService.colorsFor(badge.dark).text
    }
}
