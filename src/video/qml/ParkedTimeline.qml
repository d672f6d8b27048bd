pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Corvane.Ui

// The timeline while the audio engine has the sound: its position and duration as a slider in
// milliseconds; a drag seeks the sound, the release brings the parked video along.
RowLayout {
    id: timeline
    property real positionMs: 0
    property real durationMs: 0
    property color accent: ScreenTheme.colors.onVideo
    property var formatTime
    signal dragged(real positionMs)
    signal released(real positionMs)

    readonly property real maximum: timeline.durationMs >= 1 ? Math.floor(timeline.durationMs) : 1

    spacing: 10
    Label {
        objectName: "parkedPosition"
        text: timeline.formatTime(slider.value)
        color: ScreenTheme.colors.onVideo
    }
    Slider {
        id: slider
        objectName: "parkedSlider"
        Layout.fillWidth: true
        from: 0
        to: timeline.maximum
        enabled: timeline.durationMs > 0
        Material.accent: timeline.accent
        onMoved: if (slider.pressed) timeline.dragged(Math.round(slider.value))
        onPressedChanged: if (!slider.pressed) timeline.released(Math.round(slider.value))
        // The sound's position, except under the user's finger.
        Binding on value {
            when: !slider.pressed
            value: Math.max(0, Math.min(timeline.maximum, timeline.positionMs))
            restoreMode: Binding.RestoreNone
        }
    }
    Label {
        objectName: "parkedDuration"
        text: timeline.formatTime(timeline.durationMs)
        color: ScreenTheme.colors.onVideo
    }
}
