import QtQuick
import Qt5Compat.GraphicalEffects

// The home search field's frost: the part of the background behind the field, blurred, in the
// field's rounded shape. The home page loads this file only over a background: the effects module
// costs the process several MiB from the moment a loaded file imports it, shown or not.
Item {
    id: frost
    property Item source: null

    FastBlur {
        id: frosted
        objectName: "homeSearchFrosted"
        anchors.fill: parent
        visible: false
        source: frost.source
        radius: 32
    }
    Rectangle { id: frostMask; anchors.fill: parent; radius: 14; visible: false }
    OpacityMask { anchors.fill: parent; source: frosted; maskSource: frostMask }
}
