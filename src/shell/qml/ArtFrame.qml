pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Corvane.Shell
import Corvane.Ui

// The illustrations' mock browser window: a rounded window with a soft shadow below, an address pill
// across its top and the page's feature filling the rest.
Item {
    id: frame

    property bool dark: true
    property color accent: ThemeColorService.accent
    property real renderScale: 1
    default property alias content: contentArea.data

    readonly property color fg: ThemeColorService.colorsFor(frame.dark).text

    RectangularGlow {
        anchors.fill: window
        anchors.topMargin: 10
        anchors.bottomMargin: -6
        glowRadius: 14
        spread: 0.1
        cornerRadius: window.radius + glowRadius
        color: ThemeColorService.faded(ScreenTheme.colors.shadow, frame.dark ? 0.55 : 0.14)
    }

    Rectangle {
        id: window
        anchors.fill: parent
        radius: 20
        color: ThemeColorService.colorsFor(frame.dark).card
        border.width: 1
        border.color: ThemeColorService.faded(frame.fg, frame.dark ? 0.12 : 0.08)
    }

    Rectangle {
        id: address
        x: 11
        y: 11
        width: parent.width - 22
        height: 22
        radius: 11
        color: ThemeColorService.faded(frame.fg, frame.dark ? 0.07 : 0.05)

        ArtGlyph {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            textureSize: Qt.size(width * frame.renderScale, height * frame.renderScale)
            glyph: ArtGlyph.Lock
            color: frame.accent
        }
        Text {
            x: 23
            anchors.verticalCenter: parent.verticalCenter
            text: "corvane"
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: frame.fg
        }
    }

    Item {
        id: contentArea
        x: 11
        y: address.y + address.height + 10
        width: parent.width - 22
        height: parent.height - y - 11
    }
}
