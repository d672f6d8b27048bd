pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvane.I18n
import Corvane.Navigation
import Corvane.Ui

// The start page's shortcut tiles in a centred wrapping flow (4 to 8 columns by window width), with
// a remove badge on each tile and a closing add tile while editing.
Item {
    id: grid
    objectName: "shortcutsGrid"

    property var shortcuts: []
    property bool dark: true
    property bool overBackground: false
    property bool editing: false
    property bool tablet: false
    property real windowWidth: width
    signal openRequested(string url)
    signal removeRequested(int index)
    signal addRequested()

    readonly property int columns: Responsive.gridColumns(grid.windowWidth)
    readonly property real side: grid.tablet ? 24 : 16
    readonly property real cellWidth: (grid.width - 2 * grid.side - (grid.columns - 1) * 12) / grid.columns
    readonly property real cellHeight: grid.cellWidth / 0.82
    readonly property color labelColor: grid.overBackground ? (grid.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).onMedia : (grid.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).textSecondary
    // Over a picture the labels sit on a dark plate of their own: the picture may be light.
    component LabelPlate: Rectangle {
        id: plate
        required property Text label
        required property bool shown
        visible: plate.shown && plate.label.visible && plate.label.text !== ""
        x: plate.label.x + (plate.label.width - plate.label.contentWidth) / 2 - 5
        y: plate.label.y - 1
        width: plate.label.contentWidth + 10
        height: plate.label.contentHeight + 2
        // (A name on two lines keeps the plate's corners of one.)
        radius: plate.label.lineCount > 1 ? 9 : plate.height / 2
        color: (grid.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors).mediaScrim
    }

    implicitHeight: flow.implicitHeight

    Grid {
        id: flow
        objectName: "shortcutsFlow"
        x: grid.side
        width: grid.width - 2 * grid.side
        columns: grid.columns
        columnSpacing: 12
        rowSpacing: 20
        Repeater {
            model: grid.shortcuts
            delegate: Item {
                id: cell
                required property var modelData
                required property int index
                objectName: "shortcutTile"
                width: grid.cellWidth
                height: grid.cellHeight + 8
                // Reached by Tab like a button: Return or Space opens the shortcut, or takes it
                // off while the grid is being edited (as its badge does).
                activeFocusOnTab: true
                readonly property bool visualFocus: cell.activeFocus
                Accessible.role: Accessible.Button
                Accessible.name: tileLabel.text
                Keys.onReturnPressed: cell.activate()
                Keys.onEnterPressed: cell.activate()
                Keys.onSpacePressed: cell.activate()
                function activate() {
                    if (grid.editing)
                        grid.removeRequested(cell.index)
                    else
                        grid.openRequested(cell.modelData.url)
                }
                readonly property var def: ShortcutIcons.iconFor(cell.modelData.iconKey)

                Rectangle {
                    id: tile
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 4
                    width: 54
                    height: 54
                    radius: 14
                    color: grid.dark ? cell.def.darkTile : cell.def.lightTile
                    ShortcutIcon {
                        anchors.centerIn: parent
                        kind: cell.modelData.iconKind
                        favicon: cell.modelData.favicon
                        def: cell.def
                        ground: parent.color
                    }
                    Rectangle {
                        objectName: "removeBadge"
                        visible: grid.editing
                        width: 18
                        height: 18
                        radius: 9
                        x: parent.width - width + 6
                        y: -6
                        color: ThemeColorService.destructive
                        GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("close"); size: 12; color: ThemeColorService.textOn(ThemeColorService.destructive) }
                        TapHandler { onTapped: grid.removeRequested(cell.index) }
                    }
                }
                LabelPlate { label: tileLabel; shown: grid.overBackground }
                // As wide as the name, up to the whole cell's width on two lines before a long name is cut.
                // Lines break between words only: a word wider than the cell (German compounds) is set
                // smaller until it fits, and one that does not fit even so shows on one line, cut at
                // its end.
                FontMetrics { id: labelMetrics; font.pixelSize: 12 }
                Text {
                    id: tileLabel
                    objectName: "shortcutLabel_" + cell.modelData.iconKey
                    readonly property real longestWord: {
                        let widest = 0
                        for (const word of text.split(/\s+/))
                            widest = Math.max(widest, labelMetrics.advanceWidth(word))
                        return widest
                    }
                    readonly property int fittedSize: longestWord <= cell.width
                                                      ? 12 : Math.floor(12 * cell.width / Math.max(1, longestWord))
                    readonly property bool wordsFit: fittedSize >= 9
                    anchors.top: tile.bottom
                    anchors.topMargin: 6
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, cell.width)
                    horizontalAlignment: Text.AlignHCenter
                    text: cell.modelData.tileLabel
                    textFormat: Text.PlainText
                    wrapMode: wordsFit ? Text.WordWrap : Text.NoWrap
                    maximumLineCount: wordsFit ? 2 : 1
                    elide: Text.ElideRight
                    font.pixelSize: wordsFit ? Math.min(12, fittedSize) : 9
                    color: grid.labelColor
                }
                TapHandler {
                    enabled: !grid.editing
                    onTapped: grid.openRequested(cell.modelData.url)
                    onLongPressed: grid.removeRequested(cell.index)
                }
            }
        }
        Item {
            id: addTile
            objectName: "addShortcutTile"
            visible: grid.editing
            activeFocusOnTab: grid.editing
            readonly property bool visualFocus: addTile.activeFocus
            Accessible.role: Accessible.Button
            Accessible.name: addLabel.text
            Keys.onReturnPressed: grid.addRequested()
            Keys.onEnterPressed: grid.addRequested()
            Keys.onSpacePressed: grid.addRequested()
            width: grid.cellWidth
            height: grid.cellHeight + 8
            Rectangle {
                id: addBox
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                width: 54
                height: 54
                radius: 14
                color: "transparent"
                border.width: 1
                border.color: grid.labelColor
                GlyphIcon { anchors.centerIn: parent; glyph: PlatformGlyphs.stock("add"); size: 24; color: grid.labelColor }
            }
            LabelPlate { label: addLabel; shown: grid.overBackground }
            Text {
                id: addLabel
                anchors.top: addBox.bottom
                anchors.topMargin: 6
                anchors.horizontalCenter: parent.horizontalCenter
                text: Catalog.text("main_nav", "shortcuts_add")
                font.pixelSize: 12
                color: grid.labelColor
            }
            TapHandler { onTapped: grid.addRequested() }
        }
    }
}
