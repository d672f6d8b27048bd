pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Browser
import Corvane.Chrome
import Corvane.Navigation
import Corvane.Ui

// The live zoom bar along the bottom of the web area: steps, a slider that previews while it moves
// and stores where it is let go, reset and done.
Rectangle {
    id: bar
    objectName: "liveZoomBar"
    required property PlatformBrowserPageState page
    property bool dark: true
    readonly property var theme: bar.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    readonly property alias zoomState: zoom
    readonly property color ink: bar.theme.text

    LiveZoomBarState {
        id: zoom
        page: bar.page
    }

    implicitHeight: 60
    radius: 16
    color: bar.theme.card
    border.color: bar.theme.outline

    component StepButton: AbstractButton {
        id: step
        required property string glyphName
        property color fill: bar.theme.chip
        property color glyphColour: bar.ink
        implicitWidth: 36
        implicitHeight: 36
        background: Rectangle { radius: 9; color: step.fill }
        contentItem: GlyphIcon { glyph: PlatformGlyphs.stock(step.glyphName); size: 18; color: step.glyphColour }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 6
        GlyphIcon { glyph: PlatformGlyphs.stock("format_size"); size: 20; color: bar.ink }
        Label {
            objectName: "liveZoomPercent"
            Layout.preferredWidth: 52
            text: zoom.pct + "%"
            font.pixelSize: 15
            font.weight: Font.Bold
            color: bar.ink
            horizontalAlignment: Text.AlignHCenter
        }
        StepButton {
            objectName: "liveZoomDown"
            glyphName: "remove"
            onClicked: zoom.stepDown()
        }
        Slider {
            id: slider
            objectName: "liveZoomSlider"
            Layout.fillWidth: true
            from: 75
            to: 200
            stepSize: 5
            snapMode: Slider.SnapAlways
            value: zoom.pct
            Material.accent: ThemeColorService.accent
            onMoved: zoom.set(Math.round(slider.value), false)
            onPressedChanged: if (!slider.pressed) zoom.set(Math.round(slider.value), true)
        }
        StepButton {
            objectName: "liveZoomUp"
            glyphName: "add"
            onClicked: zoom.stepUp()
        }
        Item { implicitWidth: 4 }
        AbstractButton {
            objectName: "liveZoomReset"
            leftPadding: 6
            rightPadding: 6
            contentItem: GlyphIcon { glyph: PlatformGlyphs.stock("restart_alt"); size: 20; color: bar.ink }
            onClicked: zoom.reset()
        }
        StepButton {
            objectName: "liveZoomDone"
            glyphName: "check"
            fill: ThemeColorService.accent
            glyphColour: ThemeColorService.textOn(ThemeColorService.accent)
            onClicked: zoom.done()
        }
    }
}
