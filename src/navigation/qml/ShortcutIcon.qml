pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Navigation
import Corvane.Ui

// A tile's icon, by the kind the shortcut asks for: the extension library's own mark, the store
// logo, a painted script-site mark, the site's favicon, or the glyph of its key.
Item {
    id: icon
    // 0 extension library, 1 store logo, 2 painted, 3 favicon, 4 glyph.
    property int kind: 4
    property string favicon
    property var def
    // The tile under the glyph: the glyph's colour is moved until it reads there.
    property color ground: "transparent"
    // The marks' own colours, which the theme holds.
    readonly property var theme: ScreenTheme.colors
    width: 32
    height: 32

    Rectangle {
        objectName: "extensionLibraryIcon"
        visible: icon.kind === 0
        anchors.fill: parent
        radius: 10
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: icon.theme.libraryMark[0] }
            GradientStop { position: 0.5; color: icon.theme.libraryMark[1] }
            GradientStop { position: 1; color: icon.theme.libraryMark[2] }
        }
        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("extension"); size: 21; color: icon.theme.onLibraryMark }
        GlyphIcon {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            glyph: PlatformGlyphs.stock("grid_view")
            size: 14
            color: ThemeColorService.faded(icon.theme.onLibraryMark, 0.4)
        }
    }
    // The store logo: four coloured quarters around a white hub.
    Canvas {
        objectName: "storeLogo"
        visible: icon.kind === 1
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            const c = width / 2
            const colours = icon.theme.storeMark
            for (let i = 0; i < 4; ++i) {
                ctx.beginPath()
                ctx.moveTo(c, c)
                ctx.arc(c, c, c, i * Math.PI / 2 - Math.PI / 4, (i + 1) * Math.PI / 2 - Math.PI / 4)
                ctx.closePath()
                ctx.fillStyle = colours[i]
                ctx.fill()
            }
            ctx.beginPath()
            ctx.arc(c, c, c * 0.45, 0, 2 * Math.PI)
            ctx.fillStyle = icon.theme.storeMarkHub
            ctx.fill()
            ctx.beginPath()
            ctx.arc(c, c, c * 0.33, 0, 2 * Math.PI)
            ctx.fillStyle = colours[3]
            ctx.fill()
        }
    }
    FaviconImage {
        id: fav
        visible: icon.kind === 3 && fav.ready
        anchors.fill: parent
        url: icon.kind === 3 ? icon.favicon : ""
    }
    Text {
        objectName: "shortcutGlyph"
        visible: icon.kind === 2 || icon.kind === 4 || icon.kind === 3 && !fav.ready
        anchors.centerIn: parent
        text: icon.def ? icon.def.glyph : ""
        font.family: icon.def ? icon.def.family : ""
        font.pixelSize: 26
        color: !icon.def ? ScreenTheme.colors.textSecondary
               : icon.ground.a > 0 ? ThemeColorService.readableOn(icon.def.glyphColor, icon.ground) : icon.def.glyphColor
        textFormat: Text.PlainText
    }
}
