pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Navigation
import Corvane.Ui

// A group's icon mosaic: four cells of site icons (or their first letter), a "+n" cell for the
// members beyond three, and empty cells.
Rectangle {
    id: mosaic
    property var cells: []
    property bool dark: true
    readonly property var theme: mosaic.dark ? ScreenTheme.darkColors : ScreenTheme.lightColors
    property color accent: ThemeColorService.accent
    function tint(alpha) { return Qt.alpha(mosaic.accent, alpha) }

    width: 60
    height: 60
    radius: 14
    color: mosaic.theme.overlay

    Grid {
        anchors.fill: parent
        anchors.margins: 4
        columns: 2
        spacing: 3
        Repeater {
            model: mosaic.cells
            delegate: Rectangle {
                id: cellItem
                required property var modelData
                objectName: "mosaicCell"
                width: 24.5
                height: 24.5
                radius: 7
                color: cellItem.modelData.kind === "site" ? mosaic.tint(0.2)
                     : cellItem.modelData.kind === "plus" ? mosaic.tint(0.18)
                     : mosaic.theme.overlay
                FaviconImage {
                    id: site
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    url: cellItem.modelData.kind === "site" && cellItem.modelData.host !== "" ? "https://" + cellItem.modelData.host + "/" : ""
                    visible: site.ready
                }
                Text {
                    anchors.centerIn: parent
                    visible: (cellItem.modelData.kind === "site" && !site.ready) || cellItem.modelData.kind === "plus"
                    text: cellItem.modelData.kind === "plus" ? cellItem.modelData.text : (cellItem.modelData.initial || "?")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.bold: true
                    color: mosaic.accent
                }
            }
        }
    }
}
