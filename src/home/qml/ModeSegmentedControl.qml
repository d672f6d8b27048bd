pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Ui

// The customise sheet's mode control: same for both, light, dark. The chosen segment is filled
// with the accent glow and ringed in the accent; the change between segments fades in 180 ms.
// A tap on any segment, the chosen one too, reports its index.
Rectangle {
    id: control
    objectName: "modeControl"

    property int mode: 0
    property bool dark: true
    readonly property var theme: control.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property color secondary: control.theme.textSecondary
    readonly property color accent: ThemeColorService.accent
    // The ground the sheet lays the control on, and the accent as the chosen segment's symbol and
    // text where it reads on the segment (the glow over the control over that ground).
    property color ground: control.theme.card
    readonly property color chosenInk: ThemeColorService.readableOn(control.accent, Qt.tint(Qt.tint(control.ground, control.color), ThemeColorService.accentGlow))
    signal segmentTapped(int index)

    implicitHeight: 36
    radius: 10
    color: control.theme.overlay

    Item {
        anchors.fill: parent
        Repeater {
            model: [["link", "bg_same_for_both"], ["light_mode", "bg_light_mode"], ["dark_mode", "bg_dark_mode"]]
            delegate: Rectangle {
                id: segment
                required property var modelData
                required property int index
                readonly property bool chosen: control.mode === segment.index
                property color ink: segment.chosen ? control.chosenInk : control.secondary
                objectName: "modeSegment" + segment.index
                // In the reading direction: right to left the first segment lies on the right.
                x: (segment.LayoutMirroring.enabled ? 2 - segment.index : segment.index) * segment.width
                width: control.width / 3
                height: control.height
                radius: control.radius
                color: segment.chosen ? ThemeColorService.accentGlow : "transparent"
                border.width: 1
                border.color: segment.chosen ? Qt.alpha(control.accent, 0.35)
                                             : Qt.alpha(control.accent, 0)
                Behavior on color { ColorAnimation { duration: 180 } }
                Behavior on border.color { ColorAnimation { duration: 180 } }
                Behavior on ink { ColorAnimation { duration: 180 } }
                Accessible.role: Accessible.Button
                Accessible.name: label.text
                Accessible.checked: segment.chosen
                Accessible.onPressAction: control.segmentTapped(segment.index)

                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, segment.width - 12)
                    spacing: 6
                    GlyphIcon {
                        id: icon
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: PlatformGlyphs.stock(segment.modelData[0])
                        size: 16
                        color: segment.ink
                    }
                    Label {
                        id: label
                        textFormat: Text.PlainText
                        objectName: "modeLabel" + segment.index
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, segment.width - 12 - icon.width - 6)
                        text: Catalog.text("themes", segment.modelData[1])
                        font.pixelSize: 11
                        font.weight: segment.chosen ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: segment.ink
                    }
                }
                KeyStop { name: label.text; onActivated: control.segmentTapped(segment.index) }
                TapHandler { onTapped: control.segmentTapped(segment.index) }
            }
        }
    }
}
