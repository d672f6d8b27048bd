pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Shell
import Corvane.Ui

// One onboarding page's illustration by name ("HeroArt" ... "SmileArt"), scaled to fit its box with
// its aspect ratio kept. `t` is the value of the controller the page hands it: the beat for pages
// 0-6, the smile cycle for the finale.
Item {
    id: box

    property string name
    property real t: 0
    property color accent: ThemeColorService.accent
    property bool dark: true

    readonly property Item art: loader.item
    readonly property real artScale: loader.item
        ? Math.min(box.width / loader.item.width, box.height / loader.item.height) : 1

    readonly property var names: ["HeroArt", "ControlArt", "ExtensionsArt", "PlayerArt", "PrivacyArt",
        "MusicArt", "DefaultArt", "SmileArt"]

    Loader {
        id: loader
        anchors.centerIn: parent
        scale: box.artScale
        source: box.names.includes(box.name) ? box.name + ".qml" : ""
    }

    // Painted parts render at the scaled size, so they stay sharp when the art is enlarged.
    Binding { target: loader.item; when: loader.item !== null; property: "t"; value: box.t }
    Binding { target: loader.item; when: loader.item !== null; property: "accent"; value: box.accent }
    Binding { target: loader.item; when: loader.item !== null; property: "renderScale"; value: Math.max(1, box.artScale) }
    // The finale's smile is drawn in the accent alone.
    Binding { target: loader.item; when: loader.item !== null && box.name !== "SmileArt"; property: "dark"; value: box.dark }
}
