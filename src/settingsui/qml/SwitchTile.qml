pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Settings
import Corvane.Ui

// The rounded switch row of the link, downloads and video pages.
SwitchRow {
    id: tile
    subtitleColor: tile.dark ? "#9E9E9E" : "#757575"
}
