pragma ComponentBehavior: Bound
import QtQuick
import Corvane.I18n
import Corvane.Shell
import Corvane.Ui

// Extensions page: a mock window with a grid of four extension tiles that bob out of step.
Item {
    id: art

    property real t: 0
    property color accent: ThemeColorService.accent
    property bool dark: true
    property real renderScale: 1

    readonly property color fg: ThemeColorService.colorsFor(art.dark).text

    function ink(alpha: real): color {
        return ThemeColorService.faded(art.fg, art.dark ? alpha : alpha * 0.75)
    }

    width: 260
    height: 254

    ArtFrame {
        anchors.fill: parent
        dark: art.dark
        accent: art.accent
        renderScale: art.renderScale

        ArtGlyph {
            x: 2
            y: 0
            width: 16
            height: 16
            textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
            glyph: ArtGlyph.Extension
            color: art.accent
        }
        ArtBar { x: 24; y: 4; width: 90; height: 9; color: art.ink(0.35) }

        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 28
            columns: 2
            spacing: 12
            Repeater {
                model: [
                    { "kind": ExtensionMark.UboMark, "key": "ob_ext_ubo" },
                    { "kind": ExtensionMark.DarkReaderMark, "key": "ob_ext_dark" },
                    { "kind": ExtensionMark.AdGuardMark, "key": "ob_ext_adguard" },
                    { "kind": ExtensionMark.TamperMark, "key": "ob_ext_tamper" }
                ]
                delegate: Item {
                    id: cell
                    required property var modelData
                    required property int index
                    width: 74
                    height: 78
                    Rectangle {
                        objectName: "extensionTile" + cell.index
                        width: 74
                        height: 78
                        y: OnboardingArtMotion.tileBob(art.t, cell.index)
                        radius: 14
                        color: art.ink(0.05)
                        border.width: 1
                        border.color: art.ink(0.08)
                        ExtensionMark {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 14
                            width: 30
                            height: 30
                            textureSize: Qt.size(width * art.renderScale, height * art.renderScale)
                            kind: cell.modelData.kind
                        }
                        Text {
                            x: 4
                            y: 52
                            width: parent.width - 8
                            horizontalAlignment: Text.AlignHCenter
                            text: Catalog.text("onboarding", cell.modelData.key)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 9
                            font.weight: Font.Medium
                            color: art.fg
                        }
                    }
                }
            }
        }
    }
}
