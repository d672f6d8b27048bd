pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell
import Corvane.Ui

// Browser-control page: a mock window with colour swatches, setting toggles and a blocker chip. The
// selected swatch steps through the four with the beat; the switched-on knobs nudge to the right.
Item {
    id: art

    property real t: 0
    property color accent: ThemeColorService.accent
    property bool dark: true
    property real renderScale: 1

    readonly property color fg: ThemeColorService.colorsFor(art.dark).text
    readonly property int selectedSwatch: OnboardingArtMotion.controlSwatch(art.t)
    readonly property real knobFraction: OnboardingArtMotion.toggleKnobFraction(art.t)

    function ink(alpha: real): color {
        return ThemeColorService.faded(art.fg, art.dark ? alpha : alpha * 0.75)
    }

    width: 250
    height: 236

    component Toggle: Rectangle {
        id: toggle
        required property real fraction
        required property color trackColor
        width: 30
        height: 17
        radius: 8.5
        color: toggle.trackColor
        Rectangle {
            x: 2 + toggle.fraction * (toggle.width - 4 - width)
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            radius: 6.5
            color: ThemeColorService.onAccent
        }
    }

    ArtFrame {
        anchors.fill: parent
        dark: art.dark
        accent: art.accent
        renderScale: art.renderScale

        ArtBar { x: 2; y: 2; width: 96; height: 10; color: art.ink(0.4) }

        Row {
            x: 2
            y: 24
            spacing: 10
            Repeater {
                model: ThemeColorService.paletteAccents.slice(0, 4)
                delegate: Rectangle {
                    id: swatch
                    required property color modelData
                    required property int index
                    readonly property bool selected: swatch.index === art.selectedSwatch
                    objectName: "swatch" + swatch.index
                    width: 24
                    height: 24
                    radius: 12
                    color: swatch.modelData
                    border.width: swatch.selected ? 2 : 0
                    border.color: art.fg
                    Behavior on border.width { NumberAnimation { duration: 260 } }
                    ArtGlyph {
                        anchors.centerIn: parent
                        width: 15
                        height: 15
                        textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                        glyph: ArtGlyph.Check
                        color: ThemeColorService.onAccent
                        opacity: swatch.selected ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 260 } }
                    }
                }
            }
        }

        Column {
            x: 2
            y: 62
            width: parent.width - 4
            spacing: 11
            Repeater {
                model: [{ "bar": 74, "on": true }, { "bar": 56, "on": true }, { "bar": 88, "on": false }]
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    width: parent.width
                    height: 17
                    ArtBar {
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.modelData.bar
                        height: 8
                        color: art.ink(0.3)
                    }
                    Toggle {
                        objectName: "toggle" + row.index
                        anchors.right: parent.right
                        fraction: row.modelData.on ? art.knobFraction : 0
                        trackColor: row.modelData.on ? art.accent : art.ink(0.18)
                    }
                }
            }
        }

        Rectangle {
            x: 2
            anchors.bottom: parent.bottom
            width: 104
            height: 24
            radius: 12
            color: ThemeColorService.faded(art.accent, 0.14)
            ArtGlyph {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                glyph: ArtGlyph.Block
                color: art.accent
            }
            ArtBar {
                x: 28
                anchors.verticalCenter: parent.verticalCenter
                width: 64
                height: 7
                color: art.accent
            }
        }
    }
}
