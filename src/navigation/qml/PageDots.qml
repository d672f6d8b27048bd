pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Navigation
import Corvane.Ui

// The three page dots under the start page: each grows and takes the accent as its page comes into
// view (weight 1 - |position - page|), and a tap moves the view to its page.
Row {
    id: dots
    objectName: "pageDots"

    // The view's position, 0 (home page) to 2 (browser).
    property real position: 1
    property bool dark: true
    property color accent: ThemeColorService.accent
    signal pageRequested(int page)

    // The icon of a page not in view: the ground's own text colour, as the icons are only a few
    // pixels high and a fainter one blurs into its circle.
    property color inactiveForeground: (dots.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).text
    property color inactiveBackground: (dots.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).overlay

    function weight(page) {
        const p = Math.max(0, Math.min(2, dots.position))
        return Math.max(0, Math.min(1, 1 - Math.abs(p - page)))
    }
    function blend(a, b, t) {
        return Qt.alpha(Qt.tint(Qt.alpha(a, 1), Qt.alpha(b, t)), a.a + (b.a - a.a) * t)
    }

    spacing: 0
    Repeater {
        model: [PlatformGlyphs.download, PlatformGlyphs.home, PlatformGlyphs.language]
        delegate: Item {
            id: cell
            required property var modelData
            required property int index
            readonly property real t: dots.weight(cell.index)
            objectName: "pageDot" + cell.index
            width: 24
            height: 24

            Rectangle {
                objectName: "dotCircle"
                anchors.centerIn: parent
                width: 10 + 4 * cell.t
                height: width
                radius: width / 2
                color: dots.blend(dots.inactiveBackground, Qt.alpha(dots.accent, 0.15), cell.t)
                Behavior on width { NumberAnimation { duration: 200 } }

                GlyphIcon {
                    anchors.centerIn: parent
                    glyph: cell.modelData
                    // (Never under 6 px, in a circle with room around it: smaller, no pixel of
                    // the glyph is drawn whole, and it fades into its circle whatever its colour.)
                    size: 6 + 2 * cell.t
                    color: dots.blend(dots.inactiveForeground, dots.accent, cell.t)
                }
            }
            TapHandler { onTapped: dots.pageRequested(cell.index) }
        }
    }
}
