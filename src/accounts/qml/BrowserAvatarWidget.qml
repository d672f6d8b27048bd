pragma ComponentBehavior: Bound
import QtQuick

// The account's avatar circle at a size: 46 in the switcher card, 42 in the browser menu's tile.
AvatarCircle {
    property real size: 42
    diameter: size
}
