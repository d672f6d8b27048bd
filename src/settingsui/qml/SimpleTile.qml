pragma ComponentBehavior: Bound
import QtQuick
import Corvane.Ui

// A tile with a subtitle and a chevron always, its texts in the colours the caller gives.
Tile {
    id: tile
}
