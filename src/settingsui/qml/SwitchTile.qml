pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Settings
import Corvane.Ui

// The rounded switch row of the link, downloads and video pages.
SwitchRow {
    id: tile
    subtitleColor: ThemeColorService.colorsFor(tile.dark).textSecondary
}
