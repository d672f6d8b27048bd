pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The shared colours every screen uses. The functions read the theme's revision, so a binding
// that calls one is evaluated again when the accent or high contrast changes. (It reaches the C++
// face through ThemeColorService: importing its own module from a second singleton would make
// the two depend on each other.)
QtObject {
    // Null while the theme's service is still being made (a screen being made beside it can ask
    // for these colours then); every binding follows once it is there.
    readonly property QtObject core: ThemeColorService.osselColors
    readonly property color primary: core ? core.primary : "transparent"
    // Named "on…", it takes no binding in its declaration (see ThemeColorService.onAccent).
    property color onPrimary
    readonly property color primaryInk: core ? core.onPrimary : "transparent"
    onPrimaryInkChanged: onPrimary = primaryInk
    Component.onCompleted: onPrimary = primaryInk
    readonly property color primaryDark: core ? core.primaryDark : "transparent"
    readonly property color primaryLight: core ? core.primaryLight : "transparent"
    readonly property color primaryGlow: core ? core.primaryGlow : "transparent"
    readonly property color primarySoft: core ? core.primarySoft : "transparent"
    readonly property real dividerThickness: core ? core.dividerThickness : 0
    readonly property real strokeWidth: core ? core.strokeWidth : 0
    readonly property color bottomNavDark: core ? core.bottomNavDark : "transparent"
    readonly property color scaffoldDark: core ? core.scaffoldDark : "transparent"
    readonly property color cardDark: core ? core.cardDark : "transparent"

    function textSecondary(dark) { return core ? core.textSecondary(dark, core.revision) : "transparent" }
    function textHint(dark) { return core ? core.textHint(dark, core.revision) : "transparent" }
    function divider(dark) { return core ? core.divider(dark, core.revision) : "transparent" }
    function cardStroke(dark) { return core ? core.cardStroke(dark, core.revision) : "transparent" }
    function bodyText(dark) { return core ? core.bodyText(dark, core.revision) : "transparent" }
}
