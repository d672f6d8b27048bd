pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Chrome
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// One row of the browser menu: a tile with an optional subtitle and chevron, a switch row, or the
// zoom row. A long press opens the menu's customisation.
Item {
    id: root
    required property BrowserMenu menu
    required property var row
    property bool dark: false
    readonly property var theme: root.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property bool showDivider: false
    // The menu sheet's preview names its rows apart from the menu's own.
    property string namePrefix: "tile-"
    signal tapped()

    readonly property color textColor: root.theme.text
    readonly property color mutedColor: root.theme.textSecondary
    readonly property bool isSwitch: root.row.kind === "switch"
    readonly property bool isZoom: root.row.kind === "zoom"

    objectName: root.namePrefix + root.row.id
    implicitHeight: root.isZoom ? 48 : (root.row.subtitle ? 56 : 48)

    Rectangle {
        visible: root.showDivider
        x: 56
        width: parent.width - 56
        height: 1
        color: root.theme.overlay
    }

    function activate() {
        if (root.isZoom)
            root.menu.zoomRowTapped()
        else if (root.isSwitch)
            root.menu.setTileSwitch(root.row.id, !toggle.checked)
        else if (root.row.id === "customize_menu")
            root.tapped()
        else
            root.menu.activateTile(root.row.id)
    }

    // A switch row is reached by its switch; every other row is a stop of its own.
    KeyStop {
        enabled: !root.isSwitch
        name: root.row.label
        onActivated: root.activate()
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activate()
        onPressAndHold: root.menu.customizeMenuRequested()
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: area.containsMouse ? Qt.alpha(root.theme.overlay, root.theme.overlay.a / 2) : "transparent"
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 12
        spacing: 12
        Item {
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            GlyphIcon {
                anchors.centerIn: parent
                glyph: PlatformGlyphs.stock(root.row.icon)
                size: 22
                color: root.theme.text
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.row.label
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.Medium
                color: root.textColor
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: !!root.row.subtitle
                text: root.row.subtitle || ""
                elide: Text.ElideRight
                font.pixelSize: 11
                color: root.mutedColor
            }
        }
        // The zoom row's minus, value and plus.
        RowLayout {
            visible: root.isZoom
            spacing: 6
            component ZoomButton: Rectangle {
                id: zb
                property string sign
                // What a screen reader says for the glyph.
                property string name
                property int step
                objectName: "zoom" + (zb.step > 0 ? "Plus" : "Minus")
                width: 30
                height: 30
                radius: 8
                color: root.theme.overlay
                Label { anchors.centerIn: parent; text: zb.sign; color: root.textColor; font.pixelSize: 16; font.bold: true }
                KeyStop { name: zb.name; onActivated: root.menu.zoomRowStep(zb.step) }
                MouseArea { anchors.fill: parent; onClicked: root.menu.zoomRowStep(zb.step) }
            }
            ZoomButton { sign: "\u2212"; name: Catalog.text("chrome_settings", "qa_zoom_out"); step: -10 }
            Label {
                textFormat: Text.PlainText
                objectName: "zoomValue"
                Layout.preferredWidth: 48
                horizontalAlignment: Text.AlignHCenter
                text: root.menu.zoomPercent + "%"
                font.bold: true
                color: root.textColor
            }
            ZoomButton { sign: "+"; name: Catalog.text("chrome_settings", "qa_zoom_in"); step: 10 }
        }
        Switch {
            id: toggle
            visible: root.isSwitch
            checked: !!root.row.value
            onToggled: root.menu.setTileSwitch(root.row.id, toggle.checked)
        }
        // The extensions row's count: a small accent pill.
        Rectangle {
            objectName: "tileBadge"
            visible: root.row.trailing === "badge"
            implicitWidth: Math.max(20, badgeCount.implicitWidth + 12)
            implicitHeight: 20
            radius: 10
            color: ThemeColorService.accent
            Label {
                id: badgeCount
                textFormat: Text.PlainText
                objectName: "tileBadgeText"
                anchors.centerIn: parent
                text: String(root.row.badge || 0)
                color: ThemeColorService.textOn(ThemeColorService.accent)
                font.pixelSize: 11
                font.bold: true
            }
        }
        GlyphIcon {
            visible: root.row.trailing === "chevron"
            glyph: PlatformGlyphs.chevronRight
            size: root.row.id === "ad_block" ? 20 : 13
            color: root.mutedColor
        }
    }
}
