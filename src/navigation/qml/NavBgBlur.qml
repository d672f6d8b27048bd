import QtQuick
import Qt5Compat.GraphicalEffects

// The home background's blur. The background layer loads this file only while its entry asks for a
// blur: the effects module costs the process several MiB from the moment a loaded file imports it,
// whether or not anything of it is shown.
FastBlur {
    objectName: "navBgBlur"
}
