pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell

// A page's illustration with the controller it moves to: the beat (1150 ms) for pages 0-6, the
// smile cycle (2600 ms) for the finale, both repeating forwards. The controller runs on `clock`,
// the onboarding's one clock (ms, from the ribbons), so the art steps in the ribbons' frames.
OnboardingIllustration {
    id: art

    // Off: the art rests (the page is out of view), so a page nobody sees draws nothing.
    property bool onScreen: true
    property double clock: 0
    readonly property bool running: art.visible && art.onScreen
    readonly property int period: art.name === "SmileArt" ? 2600 : 1150

    // Running time of this art alone: a resting page goes on where it stopped.
    property double elapsed: 0
    property double seenClock: 0

    t: (art.elapsed % art.period) / art.period

    onClockChanged: {
        if (art.running)
            art.elapsed += Math.max(0, art.clock - art.seenClock)
        art.seenClock = art.clock
    }
}
