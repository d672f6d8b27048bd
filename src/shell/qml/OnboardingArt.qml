pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell

// A page's illustration with the controller it moves to: the beat (1150 ms) for pages 0-6, the
// smile cycle (2600 ms) for the finale, both repeating forwards.
OnboardingIllustration {
    id: art

    // Off: the art rests (the page is out of view), so a page nobody sees draws nothing.
    property bool onScreen: true

    NumberAnimation on t {
        from: 0
        to: 1
        duration: art.name === "SmileArt" ? 2600 : 1150
        loops: Animation.Infinite
        running: art.visible && art.onScreen
    }
}
